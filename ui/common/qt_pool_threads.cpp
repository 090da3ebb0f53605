/*
 * Reports the global Qt pool's thread limit, counting negative limits as 0.
 */
#include "common/qt_pool_threads.h"

#include <QThreadPool>
#include <algorithm>

namespace vx::ui {

uint32_t QtPoolThreads() { return static_cast<uint32_t>(std::max(QThreadPool::globalInstance()->maxThreadCount(), 0)); }

}  // namespace vx::ui
