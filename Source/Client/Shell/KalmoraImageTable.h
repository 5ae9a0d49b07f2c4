// The program's pictures: every index of every image list, with the icon of
// the installed icon theme that shows its meaning. The icons are read from the
// theme's own folder by file name, so the pictures are the same whatever icon
// theme the desktop uses (or none); a picture drawn in code stands in only
// when the theme's file is missing.
#pragma once

#include <QImage>
#include <QList>
#include <QString>

class QColor;
#include <span>

// The image lists of the central data module and of the main window.
enum class TKalmoraImageList {
    ToolBars,   // imgToolBars: actions of toolbars and pop-up menus
    Editor,     // imgEditor: buttons inside edits
    Modules,    // imgModules: small screen pictures (menus, quick access)
    Modules32,  // imgModules32: large screen pictures (caption bar, login)
    Schedule,   // imgSchedule: appointment statuses and marks
    CheckBoxes, // imgCheckBoxes: marks inside check boxes
    Notes,      // imgNotes: note types of the notes strip
    Password,      // imgPassword: the show/hide button of password edits
    Status,         // imgStatus of the data module: row states of list screens
    KeyInformation, // imgStatus of the main window: key-information icons, hot keys
    MessageKinds    // the data module's balloon hints: error, warning, question, information
};

// Pictures drawn in code, used only when the theme lacks a file.
enum class TKalmoraGlyph {
    Blank, Plus, Minus, Cross, Pencil, Flag, ArrowLeft, ArrowRight, ArrowUp, ArrowDown, Check, Printer, Disk,
    Magnifier, Refresh, Document, Folder, Calendar, Clock, Person, People, Envelope, Lock, Gear, Note, Balloon,
    Warning, Error, Question, Star, Phone, Chart, List, Clipboard, Paperclip, Bell, Coin, Import, Export, Eye,
    CheckMark, CheckMarkGrey, HotFrame
};

struct TKalmoraImageEntry
{
    TKalmoraImageList List;
    int Index;
    const char *Meaning;
    // The theme's icon name; empty for a picture that is always drawn in code.
    const char *Icon;
    // A second icon drawn small in the bottom-right corner (a state on top of
    // a thing: a locked note, a confirmed call); may be empty.
    const char *Overlay;
    TKalmoraGlyph Fallback;
};

// The one table of pictures.
std::span<const TKalmoraImageEntry> KalmoraImageTable();
// The entry of an index of a list, nullptr when the table has none.
const TKalmoraImageEntry *KalmoraImageEntry(TKalmoraImageList AList, int AIndex);
// Unscaled picture size of a list in pixels (13 for check marks, 32 for the
// large screen pictures, 16 for the others).
int KalmoraImageListBaseSize(TKalmoraImageList AList);
// The list at ASize pixels: one picture per index up to the highest index of
// the table, transparent where the table has no entry.
QList<QImage> KalmoraBuildImageList(TKalmoraImageList AList, int ASize);
// The data module's working list AList at the display scale; where there is
// no data module (or its list is empty) the list drawn once at its base size,
// so a column or label always has its pictures.
QList<QImage> KalmoraResourceImages(TKalmoraImageList AList);

// The folder of the icon theme the pictures come from; empty when it is not
// installed.
QString KalmoraIconThemeFolder();
// The theme's icon AName rendered at ASize pixels; a null image when the
// theme has no such file or it cannot be read.
QImage KalmoraThemeIcon(const QString &AName, int ASize);
// The picture of one entry at ASize pixels: the theme's icon (with its
// overlay), else the glyph drawn in code.
QImage KalmoraEntryPicture(const TKalmoraImageEntry &AEntry, int ASize);
// The code-drawn picture.
QImage KalmoraGlyphPicture(TKalmoraGlyph AGlyph, int ASize);
// True when the picture has at least one visible pixel.
bool KalmoraHasPicture(const QImage &AImage);
// AImage with every visible pixel in AColor, its transparency kept (a glyph
// in the colour of the text it stands beside).
QImage KalmoraTinted(QImage AImage, const QColor &AColor);
