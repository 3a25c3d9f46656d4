/*
 * Serves the browsers' pictures and icons from two tables keyed by upper-case name. One table
 * describes how to paint a bitmap, and the other names a theme icon and a style fallback for
 * command buttons. browserIcon() tries the command table first and otherwise wraps the painted
 * bitmap, adding a greyed variant for the disabled state in both cases. Bitmaps and icons are made
 * on first request and then kept in static caches without a lock, so calls belong on the GUI
 * thread.
 */
#include "BrowserImages.h"

#include <QApplication>
#include <QHash>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QStyle>

namespace qorx::browsers {

namespace {

// Selects the branch of draw(). MScript is a page with a second sheet behind it.
enum class Shape { Word, Arrow, Page, MScript, Button };

struct Drawing
{
    Shape shape;
    QSize size;
    QColor colour;
    // Text to paint, except for Shape::Arrow, where it holds the direction.
    QString glyph;
};

// Built once, on the first call, and constant afterwards, so pointers into it stay valid for the
// rest of the program. Keys must be written in upper case, because drawingOf() converts the
// requested name before looking it up.
const QHash<QString, Drawing>& drawings()
{
    static const QHash<QString, Drawing> table = [] {
        const QSize word(37, 16), arrow(12, 12), icon(16, 16);
        QHash<QString, Drawing> t;
        auto add = [&t](const char* name, Drawing d) { t.insert(QString::fromLatin1(name), d); };
        add("FILE", {Shape::Word, word, Qt::black, QStringLiteral("File")});
        add("EDIT", {Shape::Word, word, Qt::black, QStringLiteral("Edit")});
        add("VIEW", {Shape::Word, word, Qt::black, QStringLiteral("View")});
        add("SPECIFIC", {Shape::Word, word, Qt::black, QStringLiteral("Specific")});
        add("HELP", {Shape::Word, word, Qt::black, QStringLiteral("Help")});
        add("DOWN-ARROW", {Shape::Arrow, arrow, QColor(64, 64, 64), QStringLiteral("down")});
        add("UP-ARROW", {Shape::Arrow, arrow, QColor(64, 64, 64), QStringLiteral("up")});
        add("RULES-WITH-ERROR", {Shape::Page, icon, QColor(200, 30, 30), QStringLiteral("E")});
        add("RULES-EDITED", {Shape::Page, icon, QColor(30, 140, 60), QStringLiteral("M")});
        add("RULES-VERIFIED", {Shape::Page, icon, QColor(30, 80, 200), QStringLiteral("V")});
        add("RULES-GENERATED", {Shape::Page, icon, QColor(0, 130, 140), QStringLiteral("G")});
        add("RULES-NOT-MAINTAINED", {Shape::Page, icon, QColor(140, 140, 140), QStringLiteral("N")});
        add("RULES-CHECKED-OUT", {Shape::Page, icon, QColor(220, 120, 0), QStringLiteral("C")});
        add("RULES-EXPIRED", {Shape::Page, icon, QColor(90, 90, 90), QStringLiteral("X")});
        add("VIEW-COMMENT", {Shape::Page, icon, QColor(200, 170, 0), QStringLiteral("\"")});
        add("RULES-M-SCRIPT-EDITED", {Shape::MScript, icon, QColor(30, 140, 60), QStringLiteral("M")});
        add("RULES-M-SCRIPT-EXPIRED", {Shape::MScript, icon, QColor(90, 90, 90), QStringLiteral("X")});
        add("RULES-M-SCRIPT-VERIFIED", {Shape::MScript, icon, QColor(30, 80, 200), QStringLiteral("V")});
        add("RULES-M-SCRIPT-WITHERROR", {Shape::MScript, icon, QColor(200, 30, 30), QStringLiteral("E")});
        add("RULES-M-SCRIPT-CHECKED-OUT", {Shape::MScript, icon, QColor(220, 120, 0), QStringLiteral("C")});
        add("NEW", {Shape::Page, QSize(24, 24), QColor(30, 140, 60), QStringLiteral("+")});
        add("OPEN", {Shape::Button, icon, QColor(220, 180, 40), QStringLiteral("O")});
        add("OPENREADONLY", {Shape::Button, icon, QColor(150, 150, 200), QStringLiteral("R")});
        add("DELETE", {Shape::Button, icon, QColor(200, 30, 30), QStringLiteral("x")});
        add("EXPIRED", {Shape::Button, icon, QColor(90, 90, 90), QStringLiteral("X")});
        add("COPY", {Shape::Button, icon, QColor(0, 130, 140), QStringLiteral("2")});
        add("CHECK-OUT", {Shape::Button, icon, QColor(220, 120, 0), QStringLiteral("^")});
        add("CHECK-IN", {Shape::Button, icon, QColor(30, 140, 60), QStringLiteral("v")});
        add("UNDO-CHECK-OUT", {Shape::Button, icon, QColor(160, 60, 160), QStringLiteral("<")});
        add("PREVIEW", {Shape::Button, icon, QColor(30, 80, 200), QStringLiteral("P")});
        add("VERIFY", {Shape::Button, icon, QColor(30, 80, 200), QStringLiteral("V")});
        add("SIMULATE", {Shape::Button, icon, QColor(120, 60, 200), QStringLiteral("S")});
        add("SHOW-ALL", {Shape::Button, icon, QColor(80, 80, 160), QStringLiteral("A")});
        add("SHOW-LATEST", {Shape::Button, icon, QColor(80, 80, 160), QStringLiteral("L")});
        add("EDIT-COMMENT", {Shape::Button, icon, QColor(200, 170, 0), QStringLiteral("e")});
        add("VIEW-COMMENT1", {Shape::Button, icon, QColor(200, 170, 0), QStringLiteral("c")});
        add("HELP-ICON", {Shape::Button, icon, QColor(30, 80, 200), QStringLiteral("?")});
        add("DEFINE-M-SCRIPT", {Shape::Button, icon, QColor(30, 140, 60), QStringLiteral("m")});
        return t;
    }();
    return table;
}

const Drawing* drawingOf(const QString& name)
{
    const auto it = drawings().constFind(name.toUpper());
    return it == drawings().constEnd() ? nullptr : &it.value();
}

void drawGlyph(QPainter& p, const QRect& r, const QString& glyph, const QColor& colour, int pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // Sized in pixels rather than points, so the glyph keeps its proportion to the bitmap whatever
    // the screen's resolution.
    f.setPixelSize(pixelSize);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, glyph);
}

// Paints one table entry at its fixed size. Later strokes cover earlier ones, so the order inside
// each case matters.
QPixmap draw(const Drawing& d)
{
    QPixmap pixmap(d.size);
    // A new pixmap has undefined content, so it must be cleared before painting; the parts left
    // unpainted then stay see-through.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect all(QPoint(0, 0), d.size);
    switch (d.shape) {
    case Shape::Word: {
        // The word fills the picture's width at most.
        QFont f(QStringLiteral("DejaVu Sans"));
        int size = 11;
        f.setPixelSize(size);
        // Shrinks the font a pixel at a time until the word leaves 2 pixels free, that is 35 of
        // 37, or the size reaches 6. At 6 the word is drawn whatever its width.
        while (size > 6 && QFontMetrics(f).horizontalAdvance(d.glyph) > d.size.width() - 2)
            f.setPixelSize(--size);
        p.setFont(f);
        p.setPen(d.colour);
        p.drawText(all, Qt::AlignCenter, d.glyph);
        break;
    }
    case Shape::Arrow: {
        QPainterPath path;
        // Any glyph other than "up" points down. Since y grows downwards, the up arrow has its
        // base at y 9 and its tip at y 3.
        if (d.glyph == QLatin1String("up")) {
            path.moveTo(2, 9);
            path.lineTo(10, 9);
            path.lineTo(6, 3);
        } else {
            path.moveTo(2, 3);
            path.lineTo(10, 3);
            path.lineTo(6, 9);
        }
        path.closeSubpath();
        p.fillPath(path, d.colour);
        break;
    }
    case Shape::Page:
    case Shape::MScript: {
        const int w = d.size.width(), h = d.size.height();
        if (d.shape == Shape::MScript) {
            p.setPen(d.colour.darker(130));
            p.setBrush(Qt::white);
            // The rear sheet goes first, so that the front one, 3 pixels further left and down,
            // hides all but its top and right edges. At 16 by 16 both sheets are 12 by 12.
            p.drawRect(QRectF(3.5, 0.5, w - 4, h - 4));
        }
        // The half-pixel offsets centre the one-pixel outline on whole pixels; with antialiasing
        // on, whole coordinates would smear it over two.
        QRectF page = d.shape == Shape::MScript ? QRectF(0.5, 3.5, w - 4, h - 4) : QRectF(1.5, 0.5, w - 3, h - 1);
        p.setPen(d.colour.darker(130));
        p.setBrush(Qt::white);
        p.drawRect(page);
        // A coloured band 3 units high below the top edge. It is painted after the page, whose
        // white brush would otherwise cover it.
        p.fillRect(QRectF(page.left() + 1, page.top() + 1, page.width() - 1, 3), d.colour);
        // The glyph's area starts 3 pixels lower to make room for the band. Its size follows the
        // height: 16 gives 10 pixels, and 24 gives 15.
        drawGlyph(p, page.toRect().adjusted(0, 3, 0, 0), d.glyph, d.colour, h * 10 / 16);
        break;
    }
    case Shape::Button:
        // Without this the default pen would outline the rounded square in black.
        p.setPen(Qt::NoPen);
        p.setBrush(d.colour);
        p.drawRoundedRect(QRectF(1, 1, d.size.width() - 2, d.size.height() - 2), 3, 3);
        drawGlyph(p, all, d.glyph, Qt::white, 11);
        break;
    }
    return pixmap;
}

} // namespace

// A hash has no defined order, so sorting is what makes the list the same from run to run.
QStringList browserImageNames()
{
    QStringList names = drawings().keys();
    names.sort();
    return names;
}

// Answers from the table alone and paints nothing, so asking for a size does not fill the cache.
QSize browserImageSize(const QString& name)
{
    const Drawing* d = drawingOf(name);
    return d ? d->size : QSize();
}

// A name is painted at most once, and spellings that differ only in case share one cache entry.
// Unknown names return before the insert, so they take no room in the cache.
QPixmap browserImage(const QString& name)
{
    static QHash<QString, QPixmap> cache;
    const QString upper = name.toUpper();
    const auto hit = cache.constFind(upper);
    if (hit != cache.constEnd())
        return hit.value();
    const Drawing* d = drawingOf(upper);
    if (!d)
        return {};
    return cache.insert(upper, draw(*d)).value();
}

namespace {

// The two sources of a command's icon, in the order commandIcon() tries them.
struct CommandIcon
{
    const char* themeName;
    QStyle::StandardPixmap standard;
};

// Its keys also occur in drawings(), so such a name has two looks: browserImage() returns the
// painted one and browserIcon() the one from here. VIEW-COMMENT is absent, unlike VIEW-COMMENT1,
// and therefore keeps its painted page as an icon.
const QHash<QString, CommandIcon>& commandIcons()
{
    static const QHash<QString, CommandIcon> table = {
        {QStringLiteral("NEW"), {"list-add", QStyle::SP_FileIcon}},
        {QStringLiteral("OPEN"), {"document-open", QStyle::SP_DialogOpenButton}},
        {QStringLiteral("OPENREADONLY"), {"changes-prevent", QStyle::SP_FileDialogInfoView}},
        {QStringLiteral("DELETE"), {"edit-delete", QStyle::SP_TrashIcon}},
        {QStringLiteral("EXPIRED"), {"appointment-missed", QStyle::SP_BrowserStop}},
        {QStringLiteral("COPY"), {"edit-copy", QStyle::SP_FileIcon}},
        {QStringLiteral("CHECK-OUT"), {"changes-allow", QStyle::SP_ArrowUp}},
        {QStringLiteral("CHECK-IN"), {"document-save", QStyle::SP_DialogSaveButton}},
        {QStringLiteral("UNDO-CHECK-OUT"), {"edit-undo", QStyle::SP_ArrowBack}},
        {QStringLiteral("PREVIEW"), {"document-print-preview", QStyle::SP_FileDialogContentsView}},
        {QStringLiteral("VERIFY"), {"emblem-default", QStyle::SP_DialogApplyButton}},
        {QStringLiteral("SIMULATE"), {"system-run", QStyle::SP_MediaPlay}},
        {QStringLiteral("SHOW-ALL"), {"view-fullscreen", QStyle::SP_FileDialogListView}},
        {QStringLiteral("SHOW-LATEST"), {"view-refresh", QStyle::SP_BrowserReload}},
        {QStringLiteral("EDIT-COMMENT"), {"insert-text", QStyle::SP_FileDialogDetailedView}},
        {QStringLiteral("VIEW-COMMENT1"), {"dialog-information", QStyle::SP_MessageBoxInformation}},
        {QStringLiteral("HELP-ICON"), {"help-browser", QStyle::SP_DialogHelpButton}},
        {QStringLiteral("DEFINE-M-SCRIPT"), {"document-new", QStyle::SP_FileDialogNewFolder}},
    };
    return table;
}

// Grey and faint: a disabled command must not look like an enabled one.
QPixmap greyed(const QPixmap& pixmap)
{
    // This format has one 32-bit QRgb per pixel, which the cast below relies on. Its colours are
    // not premultiplied, so grey and alpha can be set independently.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Halves the contrast and lifts it into the light range: black (0) becomes 128 and
            // white (255) becomes 255.
            const int grey = 128 + qGray(line[x]) / 2;
            // Alpha drops to two fifths, so an opaque 255 becomes 102, while fully transparent
            // pixels stay at 0.
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]) * 2 / 5);
        }
    }
    return QPixmap::fromImage(image);
}

// Copies the icon size by size, pairing each normal pixmap with a grey one. With a disabled pixmap
// present, Qt uses it instead of deriving one from the style. Sizes the icon cannot supply are
// skipped, and if none can be supplied the result is a null icon.
QIcon withGreyedDisabled(const QIcon& icon, const QList<QSize>& sizes)
{
    QIcon result;
    for (const QSize& size : sizes) {
        const QPixmap normal = icon.pixmap(size);
        if (normal.isNull())
            continue;
        result.addPixmap(normal, QIcon::Normal);
        result.addPixmap(greyed(normal), QIcon::Disabled);
    }
    return result;
}

// Tries the theme, then the style, and rasterises whatever was found. The theme setup changes
// settings of the whole application, but only while no real theme is set: once the name is
// "Adwaita", later calls skip it.
QIcon commandIcon(const CommandIcon& c)
{
    // Without a desktop session the platform names no theme and looks in no system folder:
    // then the system's icon folders and Adwaita, which the package list installs.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        QStringList paths = QIcon::themeSearchPaths();
        // New folders are appended and known ones left out, so the existing search paths keep
        // their precedence.
        for (const QString& folder :
             QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                       QStandardPaths::LocateDirectory))
            if (!paths.contains(folder))
                paths << folder;
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    QIcon icon = QIcon::fromTheme(QString::fromLatin1(c.themeName));
    // A theme icon can be non-null and still have no image behind it, hence the second test;
    // without it the button would come out blank.
    if (icon.isNull() || icon.availableSizes().isEmpty())
        icon = QApplication::style()->standardIcon(c.standard);
    return withGreyedDisabled(icon, {QSize(16, 16), QSize(24, 24), QSize(32, 32)});
}

} // namespace

// Reads the table only. The name is returned even if the current theme lacks it and browserIcon()
// shows the style's icon instead.
QString browserThemeIconName(const QString& name)
{
    const auto it = commandIcons().constFind(name.toUpper());
    return it == commandIcons().constEnd() ? QString() : QString::fromLatin1(it->themeName);
}

// The theme in force at a name's first request decides its icon, as later requests come from the
// cache. Unlike browserImage(), this also caches the null icon of an unknown name.
QIcon browserIcon(const QString& name)
{
    static QHash<QString, QIcon> cache;
    const QString upper = name.toUpper();
    if (const auto hit = cache.constFind(upper); hit != cache.constEnd())
        return hit.value();
    QIcon icon;
    if (const auto command = commandIcons().constFind(upper); command != commandIcons().constEnd()) {
        icon = commandIcon(command.value());
    } else {
        const QPixmap pixmap = browserImage(upper);
        // The bitmap's own size is the only one requested, so a painted picture is never scaled
        // here: a sort arrow stays 12 by 12.
        if (!pixmap.isNull())
            icon = withGreyedDisabled(QIcon(pixmap), {pixmap.size()});
    }
    return cache.insert(upper, icon).value();
}

} // namespace qorx::browsers
