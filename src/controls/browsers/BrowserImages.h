#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// The bitmaps of the browsers, looked up by name without regard to case, as the controls load
// them from their deliverable. They are drawn here: only their names, sizes and uses are fixed.
// Needs a QGuiApplication.
namespace qorx::browsers {

// Every name the lookup knows.
QStringList browserImageNames();
// The size of a named bitmap: 37 by 16 for the menu bar's word pictures, 12 by 12 for the sort
// arrows, 24 by 24 for NEW and 16 by 16 for the rest; an empty size for an unknown name.
QSize browserImageSize(const QString& name);
// The bitmap; a null pixmap for an unknown name.
QPixmap browserImage(const QString& name);
QIcon browserIcon(const QString& name);

} // namespace qorx::browsers
