// The monitor windows' pictures stay visible on a light and on a dark
// window: a good part of what an icon draws stands out from either
// background, and what stands out spans the picture (no outline or handle
// fades away and leaves a dot).
#include <gtest/gtest.h>

#include <QAction>
#include <QDirIterator>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <cmath>

#include "common/window_placements.h"
#include "core/parameters.h"
#include "monitors/common/my_toolbar_ctrl.h"
#include "monitors/net_map/net_map_wnd.h"
#include "monitors/statistics/statistics_wnd.h"

// The pictures live in the UI library's resources.
static void InitIconResources() {
  Q_INIT_RESOURCE(monitor_icons);
  Q_INIT_RESOURCE(log_icons);
  Q_INIT_RESOURCE(fingerprint_icons);
  Q_INIT_RESOURCE(net_map_icons);
  Q_INIT_RESOURCE(statistics_icons);
}

namespace {

// How far apart two colours are (0 to 441).
double Distance(QRgb a, QRgb b) {
  const int r = qRed(a) - qRed(b), g = qGreen(a) - qGreen(b), bl = qBlue(a) - qBlue(b);
  return std::sqrt(double(r * r + g * g + bl * bl));
}

struct Visibility {
  double share = 0;  // of the drawn pixels, those that stand out
  double span = 0;   // the smaller of width and height of what stands out, of what is drawn
};

Visibility On(const QString& path, QColor background) {
  const QImage picture = QIcon(path).pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
  QImage shown(picture.size(), QImage::Format_ARGB32);
  shown.fill(background);
  QPainter(&shown).drawImage(0, 0, picture);
  int drawn = 0, visible = 0;
  QRect drawnBox, visibleBox;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      if (qAlpha(picture.pixel(x, y)) < 128) continue;
      ++drawn;
      drawnBox |= QRect(x, y, 1, 1);
      if (Distance(shown.pixel(x, y), background.rgb()) >= 64) {
        ++visible;
        visibleBox |= QRect(x, y, 1, 1);
      }
    }
  if (drawn == 0) return {};
  return {double(visible) / drawn, std::min(double(visibleBox.width()) / drawnBox.width(),
                                            double(visibleBox.height()) / drawnBox.height())};
}

TEST(ToolbarIcons, EveryPictureStaysVisibleOnLightAndDarkWindows) {
  InitIconResources();
  const struct {
    const char* name;
    QColor color;
  } windows[] = {{"light", QColor(240, 240, 240)}, {"dark", QColor(45, 45, 48)}, {"black", QColor(20, 20, 20)}};
  int pictures = 0;
  for (const char* folder :
       {":/monitor_icons", ":/log_icons", ":/fingerprint_icons", ":/net_map_icons", ":/statistics_icons"}) {
    QDirIterator it(QString::fromLatin1(folder));
    while (it.hasNext()) {
      const QString path = it.next();
      ++pictures;
      for (const auto& w : windows) {
        const Visibility v = On(path, w.color);
        EXPECT_GE(v.share, 0.4) << path.toStdString() << " on a " << w.name << " window";
        EXPECT_GE(v.span, 0.75) << path.toStdString() << " on a " << w.name << " window";
      }
    }
  }
  EXPECT_GE(pictures, 70);
}

QImage Picture(const QIcon& icon) { return icon.pixmap(QSize(17, 15)).toImage().convertToFormat(QImage::Format_ARGB32); }

// Every button of a toolbar shows one of the pictures of its folder.
void ExpectPicturesOf(CMyToolBarCtrl* bar, const char* folder) {
  QList<QImage> pictures;
  QDirIterator it(QString::fromLatin1(folder));
  while (it.hasNext()) pictures << Picture(QIcon(it.next()));
  int buttons = 0;
  for (QAction* a : bar->actions()) {
    if (a->isSeparator()) continue;
    ++buttons;
    EXPECT_TRUE(pictures.contains(Picture(a->icon()))) << a->toolTip().toStdString();
  }
  EXPECT_GT(buttons, 8);
}

TEST(ToolbarIcons, TheStatisticsAndNetMapToolbarsShowTheirPictures) {
  InitIconResources();
  const S_PARAMETERS savedParameters = g_Parameters;  // the windows store their levels and places
  const vx::ui::S_WINDOW_PLACEMENTS savedPlacements = vx::ui::g_WindowPlacements;
  {
    vx::ui::CNetMapWnd netMap;
    ExpectPicturesOf(netMap.ToolBar(), ":/net_map_icons");
    vx::ui::CStatisticsWnd global;
    ExpectPicturesOf(global.ToolBar(), ":/statistics_icons");
    vx::ui::CStatisticsWnd node(7);
    ExpectPicturesOf(node.ToolBar(), ":/statistics_icons");
  }
  g_Parameters = savedParameters;
  vx::ui::g_WindowPlacements = savedPlacements;
}

}  // namespace
