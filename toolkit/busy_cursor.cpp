/*
 * Each guard pushes one entry on Qt's override cursor stack and pops it.
 */
#include "toolkit/busy_cursor.h"

#include <QApplication>
#include <QCursor>

namespace veld {

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

}  // namespace veld
