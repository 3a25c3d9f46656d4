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
// The icon shown for a named bitmap. The toolbar's command buttons show the desktop's icon of
// their command (freedesktop names, from the user's icon theme or else Adwaita), or else the
// style's standard icon, never the drawn letter; every icon is greyed when its command is
// disabled.
QIcon browserIcon(const QString& name);
// The freedesktop icon name of a command button's bitmap; empty for other bitmaps.
QString browserThemeIconName(const QString& name);

} // namespace qorx::browsers
