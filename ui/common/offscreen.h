// True on Qt's offscreen platform (the window tests): there is no one there
// to answer a message box or read a help window.
#pragma once

#include <QGuiApplication>

namespace vx::ui {

inline bool Offscreen() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

}  // namespace vx::ui
