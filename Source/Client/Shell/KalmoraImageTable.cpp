// The one table of the program's pictures and the reading of the icon theme.
// An index a screen names gets a picture here and nowhere else; a new meaning
// gets a new index rather than borrowing a picture that means something else.
#include "Shell/KalmoraImageTable.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QStandardPaths>
#include <climits>
#include <cstdlib>
#include <algorithm>
#include <iterator>

namespace KalmoraImageTableLocal {

using L = TKalmoraImageList;
using G = TKalmoraGlyph;

// clang-format off
constexpr TKalmoraImageEntry Table[] = {
    // ---- imgToolBars: toolbar and pop-up actions ------------------------------------------
    {L::ToolBars,   0, "new",                          "document-new",          "",               G::Plus},
    {L::ToolBars,   1, "delete",                       "edit-delete",           "",               G::Cross},
    {L::ToolBars,   2, "flag",                         "flag-red",              "",               G::Flag},
    {L::ToolBars,   3, "unflag",                       "flag",                  "list-remove",    G::Minus},
    {L::ToolBars,   4, "flag all",                     "edit-select-all",       "",               G::Check},
    {L::ToolBars,   5, "unflag all",                   "edit-select-none",      "",               G::Blank},
    {L::ToolBars,   6, "print",                        "document-print",        "",               G::Printer},
    {L::ToolBars,   7, "print label",                  "label",                 "",               G::Printer},
    {L::ToolBars,   8, "show all (list)",              "view-list-details",     "",               G::List},
    {L::ToolBars,   9, "restore",                      "edit-undo",             "",               G::Refresh},
    {L::ToolBars,  10, "move up",                      "go-up",                 "",               G::ArrowUp},
    {L::ToolBars,  11, "move down",                    "go-down",               "",               G::ArrowDown},
    {L::ToolBars,  12, "new service (charge)",         "view-task-add",         "",               G::Plus},
    {L::ToolBars,  13, "activity by service",          "view-list-text",        "",               G::List},
    {L::ToolBars,  14, "edit payment",                 "document-edit",         "",               G::Pencil},
    {L::ToolBars,  15, "search appointments",          "edit-find",             "",               G::Magnifier},
    {L::ToolBars,  16, "produce invoice",              "document-send",         "",               G::Document},
    {L::ToolBars,  17, "make payment",                 "view-financial-account-cash", "",         G::Coin},
    {L::ToolBars,  18, "activity by invoice",          "view-financial-list",   "",               G::List},
    {L::ToolBars,  19, "client portion",               "im-user",               "",               G::Person},
    {L::ToolBars,  21, "print account statement",      "office-report",         "",               G::Printer},
    {L::ToolBars,  28, "schedule",                     "view-calendar-day",     "",               G::Calendar},
    {L::ToolBars,  29, "warning",                      "dialog-warning",        "",               G::Warning},
    {L::ToolBars,  37, "activity by progress note",    "view-pim-journal",      "",               G::Note},
    {L::ToolBars,  38, "activity by document",         "folder-documents",      "",               G::Folder},
    {L::ToolBars,  39, "add progress note",            "view-pim-journal",      "list-add",       G::Note},
    {L::ToolBars,  43, "client detail",                "view-pim-contacts",     "",               G::Person},
    {L::ToolBars,  45, "contact logs",                 "view-pim-notes",        "",               G::Balloon},
    {L::ToolBars,  46, "view",                         "view-preview",          "",               G::Eye},
    {L::ToolBars,  47, "e-mail",                       "mail-message-new",      "",               G::Envelope},
    {L::ToolBars,  48, "account summary",              "view-statistics",       "",               G::Chart},
    {L::ToolBars,  49, "save",                         "document-save",         "",               G::Disk},
    {L::ToolBars,  54, "active incident",              "emblem-checked",        "",               G::Check},
    {L::ToolBars,  55, "discharge",                    "go-home",               "",               G::ArrowRight},
    {L::ToolBars,  56, "new document from a Word template", "document-new-from-template", "",      G::Document},
    {L::ToolBars,  57, "new evaluation form",          "view-form",             "list-add",       G::Clipboard},
    {L::ToolBars,  60, "search available times",       "view-calendar-upcoming-events", "",       G::Clock},
    {L::ToolBars,  67, "comment",                      "insert-text",           "",               G::Balloon},
    {L::ToolBars,  68, "home exercise programme",      "globe",                 "",               G::Star},
    {L::ToolBars,  69, "activity by payment",          "view-bank",             "",               G::Coin},
    {L::ToolBars,  81, "activity by goal",             "flag-green",            "",               G::Star},
    {L::ToolBars,  86, "new imported or customized document", "x-office-document", "list-add",       G::Document},
    {L::ToolBars,  95, "apply overpayments",           "view-financial-list",   "dialog-ok-apply", G::Coin},
    {L::ToolBars,  96, "print client statements",      "document-print",        "im-user",        G::Printer},
    {L::ToolBars, 101, "back",                         "go-previous",           "",               G::ArrowLeft},
    {L::ToolBars, 102, "next",                         "go-next",               "",               G::ArrowRight},
    {L::ToolBars, 103, "close",                        "window-close",          "",               G::Cross},
    {L::ToolBars, 104, "new note",                     "note",                  "list-add",       G::Note},
    {L::ToolBars, 105, "delete note",                  "note",                  "list-remove",    G::Cross},
    {L::ToolBars, 106, "edit note",                    "note",                  "document-edit",  G::Pencil},
    {L::ToolBars, 107, "treatment plan",               "view-task",             "",               G::Clipboard},
    {L::ToolBars, 111, "text message",                 "dialog-messages",       "",               G::Phone},
    {L::ToolBars, 112, "import",                       "document-import",       "",               G::Import},
    {L::ToolBars, 113, "transcripts",                  "view-media-lyrics",     "",               G::Document},
    {L::ToolBars, 114, "dictation microphone",         "audio-input-microphone", "",              G::Bell},

    // ---- imgEditor: buttons inside edits ---------------------------------------------------
    {L::Editor,  0, "add",                             "list-add",              "",               G::Plus},
    {L::Editor,  1, "edit",                            "document-edit",         "",               G::Pencil},
    {L::Editor,  2, "clear",                           "edit-clear",            "",               G::Cross},
    {L::Editor,  3, "save",                            "document-save",         "",               G::Disk},
    {L::Editor,  4, "print",                           "document-print",        "",               G::Printer},
    {L::Editor,  5, "look up",                         "edit-find",             "",               G::Magnifier},
    {L::Editor,  6, "accept",                          "dialog-ok-apply",       "",               G::Check},
    {L::Editor,  7, "attachment",                      "mail-attachment",       "",               G::Paperclip},
    {L::Editor,  8, "paste",                           "edit-paste",            "",               G::Clipboard},
    {L::Editor,  9, "open document",                   "document-open",         "",               G::Document},
    {L::Editor, 10, "write e-mail",                    "mail-message-new",      "",               G::Envelope},
    {L::Editor, 11, "call",                            "call-start",            "",               G::Phone},
    {L::Editor, 12, "pick a date",                     "view-calendar",         "",               G::Calendar},

    // ---- imgModules: small screen pictures (menus, quick access) ----------------------------
    {L::Modules,  1, "injuries",                       "im-user-busy",          "",               G::Warning},
    {L::Modules,  3, "payments and fees",              "view-financial-account-cash", "",         G::Coin},
    {L::Modules,  6, "payment and adjustment methods", "view-financial-account-credit-card", "",               G::Coin},
    {L::Modules,  7, "offices",                        "applications-office",   "",               G::Folder},
    {L::Modules,  8, "clients",                        "view-pim-contacts",     "",               G::People},
    {L::Modules,  9, "doctors",                        "preferences-desktop-user", "",              G::Person},
    {L::Modules, 10, "other contacts",                 "contact-new",           "",               G::People},
    {L::Modules, 11, "payors",                         "x-office-address-book", "",               G::People},
    {L::Modules, 12, "scheduled providers and groups", "meeting-organizer",     "",               G::People},
    {L::Modules, 15, "scheduled rooms",                "go-home",               "",               G::Calendar},
    {L::Modules, 20, "pending forms",                  "document-multiple",     "",               G::Document},
    {L::Modules, 21, "client account by service",      "view-list-tree",        "",               G::Chart},
    {L::Modules, 22, "account activity by service",    "view-financial-list",   "",               G::List},
    {L::Modules, 23, "deleted items",                  "user-trash",            "",               G::Cross},
    {L::Modules, 26, "reprints and receipts",          "document-print",        "",               G::Printer},
    {L::Modules, 27, "new treatment",                  "document-new",          "",               G::Plus},
    {L::Modules, 28, "produce invoices",               "view-financial-category-income", "",      G::Document},
    {L::Modules, 29, "payments",                       "wallet-open",           "",               G::Coin},
    {L::Modules, 30, "transfers",                      "exchange-positions",    "",               G::ArrowRight},
    {L::Modules, 31, "settings",                       "configure",             "",               G::Gear},
    {L::Modules, 32, "code tables",                    "view-list-details",     "",               G::List},
    {L::Modules, 33, "scheduled equipment",            "tools",                 "",               G::Gear},
    {L::Modules, 34, "appointment book",               "view-calendar-day",     "",               G::Calendar},
    {L::Modules, 35, "reminders",                      "appointment-reminder",  "",               G::Bell},
    {L::Modules, 37, "users",                          "system-users",          "",               G::People},
    {L::Modules, 38, "roles",                          "user-group-properties", "",               G::Lock},
    {L::Modules, 39, "appointment reminder calls",     "call-start",            "phone",          G::Phone},
    {L::Modules, 40, "appointment notices by e-mail",  "mail-message-new",      "",               G::Envelope},
    {L::Modules, 41, "waiting list",                   "view-calendar-tasks",   "",               G::Clock},
    {L::Modules, 42, "therapy groups",                 "im-user",               "",               G::People},
    {L::Modules, 43, "document types",                 "folder-templates",      "",               G::Folder},
    {L::Modules, 44, "recurring charges",              "appointment-recurring", "",               G::Refresh},
    {L::Modules, 46, "account activity by payment",    "view-bank",             "",               G::Coin},
    {L::Modules, 47, "web appointments",               "globe",                 "",               G::Calendar},
    {L::Modules, 48, "apply overpayments",             "view-financial-category-expense", "",     G::Coin},
    {L::Modules, 49, "reverse payments",               "edit-undo",             "",               G::Refresh},
    {L::Modules, 50, "outside services",               "network-connect",       "",               G::Export},
    {L::Modules, 51, "pending tasks",                  "view-pim-tasks",        "",               G::Clipboard},

    // ---- imgModules32: large screen pictures (caption bar, login) ---------------------------
    {L::Modules32,  0, "offices",                      "applications-office",   "",               G::Folder},
    {L::Modules32,  1, "reminders",                    "appointment-reminder",  "",               G::Bell},
    {L::Modules32,  2, "other contacts",               "contact-new",           "",               G::People},
    {L::Modules32,  3, "payment and adjustment methods", "view-financial-account-credit-card", "",               G::Coin},
    {L::Modules32,  4, "doctors",                      "preferences-desktop-user", "",              G::Person},
    {L::Modules32,  5, "deleted items",                "user-trash",            "",               G::Cross},
    {L::Modules32,  6, "payments and fees",            "view-financial-account-cash", "",         G::Coin},
    {L::Modules32,  7, "scheduled providers and groups", "meeting-organizer",   "",               G::People},
    {L::Modules32,  8, "payors",                       "x-office-address-book", "",               G::People},
    {L::Modules32, 10, "clients",                      "view-pim-contacts",     "",               G::People},
    {L::Modules32, 11, "account activity",             "view-financial-list",   "",               G::List},
    {L::Modules32, 13, "body parts",                   "preferences-desktop-accessibility", "",   G::Person},
    {L::Modules32, 14, "injuries",                     "im-user-busy",          "",               G::Warning},
    {L::Modules32, 15, "scheduled equipment",          "tools",                 "",               G::Gear},
    {L::Modules32, 16, "code tables",                  "view-list-details",     "",               G::List},
    {L::Modules32, 17, "scheduled rooms, resource record", "go-home",         "",               G::Calendar},
    {L::Modules32, 18, "appointment book",             "view-calendar-day",     "",               G::Calendar},
    {L::Modules32, 19, "progress notes",               "view-pim-journal",      "",               G::Note},
    {L::Modules32, 20, "clinical documents",           "document-edit",         "",               G::Document},
    {L::Modules32, 21, "client documents",             "folder-documents",      "",               G::Folder},
    {L::Modules32, 22, "users",                        "system-users",          "",               G::People},
    {L::Modules32, 23, "roles",                        "user-group-properties", "",               G::Lock},
    {L::Modules32, 24, "client record",                "user-identity",         "",               G::Person},
    {L::Modules32, 26, "contact logs",                 "view-pim-notes",        "",               G::Balloon},
    {L::Modules32, 27, "account overview",             "view-statistics",       "",               G::Chart},
    {L::Modules32, 28, "waiting list",                 "view-calendar-tasks",   "",               G::Clock},
    {L::Modules32, 29, "therapy groups",               "resource-group",        "",               G::People},
    {L::Modules32, 30, "timesheet",                    "chronometer",           "",               G::Clock},
    {L::Modules32, 31, "document types",               "folder-templates",      "",               G::Folder},
    {L::Modules32, 32, "recurring charges",            "appointment-recurring", "",               G::Refresh},
    {L::Modules32, 33, "goals",                        "flag-green",            "",               G::Star},
    {L::Modules32, 34, "web appointments",             "globe",                 "",               G::Calendar},
    {L::Modules32, 35, "pending tasks",                "view-pim-tasks",        "",               G::Clipboard},
    {L::Modules32, 36, "sign in",                      "dialog-password",       "",               G::Lock},
    {L::Modules32, 37, "pending forms",                "document-multiple",     "",               G::Document},
    {L::Modules32, 38, "submission history",           "view-history",          "",               G::List},

    // ---- imgSchedule: the appointment book's statuses and marks -----------------------------
    {L::Schedule,  0, "appointment",                   "view-calendar-day",     "",               G::Calendar},
    {L::Schedule,  1, "recurring appointment",         "appointment-recurring", "",               G::Refresh},
    {L::Schedule,  2, "blocked time",                  "object-locked",         "",               G::Lock},
    {L::Schedule,  3, "pending",                       "chronometer",           "",               G::Clock},
    {L::Schedule,  4, "arrived",                       "user-online",           "",               G::Person},
    {L::Schedule,  5, "complete",                      "task-complete",         "",               G::Check},
    {L::Schedule,  6, "cancelled by the client",       "dialog-cancel",         "",               G::Cross},
    {L::Schedule,  7, "late",                          "player-time",           "",               G::Clock},
    {L::Schedule,  8, "did not attend",                "user-offline",          "",               G::Error},
    {L::Schedule,  9, "has a note",                    "note",                  "",               G::Note},
    {L::Schedule, 10, "billing rule, no payment",      "taxes-finances",        "",               G::Coin},
    {L::Schedule, 11, "confirmed",                     "emblem-checked",        "",               G::Check},
    {L::Schedule, 12, "drag handle",                   "transform-move",        "",               G::ArrowRight},
    {L::Schedule, 13, "copied",                        "edit-copy",             "",               G::Clipboard},
    {L::Schedule, 14, "cut",                           "edit-cut",              "",               G::Paperclip},
    {L::Schedule, 15, "billing rule with payment",     "taxes-finances",        "emblem-checked", G::Coin},
    {L::Schedule, 16, "progress note",                 "document-edit",         "",               G::Pencil},
    {L::Schedule, 17, "e-mailed",                      "mail-message",          "",               G::Envelope},
    {L::Schedule, 18, "e-mailed and confirmed",        "mail-mark-read",        "",               G::Envelope},
    {L::Schedule, 19, "service charged",               "view-financial-list",   "",               G::List},
    {L::Schedule, 20, "phoned",                        "call-start",            "",               G::Phone},
    {L::Schedule, 21, "phoned and e-mailed",           "call-start",            "mail-message",   G::Phone},
    {L::Schedule, 22, "phoned, confirmed, e-mailed",   "mail-mark-read",        "call-start",     G::Envelope},
    {L::Schedule, 23, "phoned and confirmed",          "call-start",            "emblem-checked", G::Phone},
    {L::Schedule, 24, "on hold",                       "media-playback-pause",  "",               G::Minus},
    {L::Schedule, 25, "to be rebooked",                "edit-redo",             "",               G::Refresh},
    {L::Schedule, 26, "group session",                 "meeting-attending",     "",               G::People},
    {L::Schedule, 27, "has a document",                "mail-attachment",       "",               G::Paperclip},
    {L::Schedule, 28, "booked on the web, pending",    "globe",                 "",               G::Star},
    {L::Schedule, 29, "client messaging",              "dialog-messages",       "",               G::Balloon},
    {L::Schedule, 30, "progress note locked",          "document-edit",         "emblem-locked",  G::Lock},
    {L::Schedule, 31, "progress note to review",       "document-edit",         "emblem-important", G::Question},
    {L::Schedule, 32, "current client view off",       "view-group",            "",               G::People},
    {L::Schedule, 33, "current client view on",        "im-user",               "",               G::Person},
    {L::Schedule, 34, "cancelled by the therapist",    "user-identity",         "dialog-cancel",  G::Cross},
    // resource types in the book's resource selector (35 + type)
    {L::Schedule, 35, "provider",                      "user-properties",       "",               G::Person},
    {L::Schedule, 36, "room",                          "go-home",               "",               G::Folder},
    {L::Schedule, 37, "equipment",                     "tools",                 "",               G::Gear},
    {L::Schedule, 38, "group",                         "user-others",           "",               G::People},

    // ---- imgCheckBoxes: marks inside check boxes (13 pixels) --------------------------------
    {L::CheckBoxes, 0, "unchecked",                    "",                      "",               G::Blank},
    {L::CheckBoxes, 1, "unchecked, hot",               "",                      "",               G::HotFrame},
    {L::CheckBoxes, 2, "checked",                      "checkmark",             "",               G::CheckMark},
    {L::CheckBoxes, 3, "checked, disabled",            "checkmark",             "",               G::CheckMarkGrey},

    // ---- imgNotes: note types of the notes strip --------------------------------------------
    {L::Notes,  0, "general note",                     "note",                  "",               G::Note},
    {L::Notes,  1, "warning",                          "dialog-warning",        "",               G::Warning},
    {L::Notes,  2, "flagged",                          "flag-red",              "",               G::Flag},
    {L::Notes,  3, "appointment",                      "view-calendar-day",     "",               G::Calendar},
    {L::Notes,  4, "billing",                          "view-financial-account-cash", "",         G::Coin},
    {L::Notes,  5, "clinical",                         "view-pim-journal",      "",               G::Clipboard},
    {L::Notes,  6, "phone",                            "call-start",            "",               G::Phone},
    {L::Notes,  7, "alert",                            "emblem-important",      "",               G::Error},
    {L::Notes,  8, "e-mail",                           "mail-message",          "",               G::Envelope},
    {L::Notes,  9, "personal",                         "user-identity",         "",               G::Person},

    // ---- imgPassword: the button beside password edits ----------------------------------------
    {L::Password, 0, "show the password",             "password-show-on",      "",               G::Eye},
    {L::Password, 1, "hide the password",             "password-show-off",     "",               G::Lock},

    // ---- imgStatus of the data module: row states of list screens ----------------------------
    {L::Status, 1, "data needs care",                  "dialog-warning",        "",               G::Warning},
    {L::Status, 2, "flagged",                          "flag-red",              "",               G::Flag},
    {L::Status, 5, "has a comment",                    "note",                  "",               G::Note},
    {L::Status, 6, "web client not approved",          "globe",                 "emblem-important", G::Question},
    // the kinds of a pending task
    {L::Status, 60, "standard document",               "x-office-document",     "",               G::Document},
    {L::Status, 61, "customized document",             "document-edit",         "",               G::Pencil},
    {L::Status, 62, "progress note",                   "view-pim-journal",      "",               G::Note},
    {L::Status, 63, "progress note to add",            "view-pim-journal",      "list-add",       G::Plus},
    {L::Status, 64, "client form",                     "application-pdf",       "",               G::Paperclip},

    // ---- imgStatus of the main window: key-information icons and the status bar --------------
    {L::KeyInformation, 0, "keyboard",                         "input-keyboard",        "",               G::List},
    {L::KeyInformation, 1, "card on file",                     "kwalletmanager",        "",               G::Coin},
    {L::KeyInformation, 2, "female",                           "im-user",               "",               G::Person},
    {L::KeyInformation, 3, "photo ID",                         "camera-photo",          "",               G::Eye},
    {L::KeyInformation, 4, "male",                             "im-user",               "",               G::Person},
    {L::KeyInformation, 5, "home exercise programme",          "go-home",               "",               G::Star},
    {L::KeyInformation, 6, "client messaging",                 "smartphone",            "",               G::Phone},
    {L::KeyInformation, 7, "client portal",                    "globe",                 "",               G::Export},

    // ---- the balloon hints of the data module: the kind of a message -------------------------
    {L::MessageKinds, 0, "error",                              "dialog-error",          "",               G::Error},
    {L::MessageKinds, 1, "warning",                            "dialog-warning",        "",               G::Warning},
    {L::MessageKinds, 2, "question",                           "dialog-question",       "",               G::Question},
    {L::MessageKinds, 3, "information",                        "dialog-information",    "",               G::Note},
};
// clang-format on

// Gender pictures share the person icon and differ by colour.
QColor TintOf(const TKalmoraImageEntry &AEntry)
{
    // The colour hangs on the list and index of the table row, not on its icon name: rows 2 and 4
    // both name "im-user" and would look the same without it. If either row gets another index,
    // the number here has to change with it.
    if (AEntry.List == L::KeyInformation && AEntry.Index == 2)
        return QColor(0xC2, 0x3A, 0x8C);
    if (AEntry.List == L::KeyInformation && AEntry.Index == 4)
        return QColor(0x2A, 0x7F, 0xC9);
    // An invalid colour means "leave the icon as the theme drew it"; KalmoraEntryPicture tests
    // isValid before it tints.
    return QColor();
}

// Folders of the theme in which icons live, by kind.
const char *const Kinds[] = {"actions", "status", "places", "devices", "apps",
                             "emblems", "mimetypes", "categories", "preferences"};
// The pixel sizes whose folders IconFile looks into; a design in a folder of another size is not
// found. Their order has no effect on the result, because the distance IconFile computes differs
// for each size. The order of the kinds above does matter: it decides between two icons of the
// same name and size.
const int Sizes[] = {8, 12, 16, 22, 32, 48, 64, 96};

// Answers the first candidate folder that holds a theme, or an empty string when none does. The
// result is used as the root of each icon path, and KalmoraIconThemeFolder keeps it for the rest
// of the run.
QString FindFolder()
{
    // LocateDirectory is needed because locateAll looks for plain files by default and would pass
    // over a theme folder. Qt lists the user's own data folder ahead of the system ones, so a
    // theme installed by the user is tried first.
    QStringList roots = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons/breeze"),
                                                  QStandardPaths::LocateDirectory);
    // Added at the end, so it counts only when no located folder holds a theme, for instance when
    // the environment's data folders leave out /usr/share. Where Qt has already listed it, the
    // second test does no harm.
    roots << QStringLiteral("/usr/share/icons/breeze");
    // A folder that exists but has no index.theme is passed over, so a leftover or partly removed
    // theme folder does not hide a whole one further down the list.
    for (const QString &root : roots)
        if (QFileInfo::exists(root + QStringLiteral("/index.theme")))
            return QDir::cleanPath(root);
    // Empty rather than an error: KalmoraThemeIcon then skips the search and answers a null image,
    // and KalmoraEntryPicture draws the fallback glyph, so the program has pictures without the
    // theme too.
    return QString();
}

// The file of icon AName drawn nearest to ASize pixels; larger designs win a tie.
QString IconFile(const QString &AFolder, const QString &AName, int ASize)
{
    // Every kind is combined with every size, which makes 72 possible files for one name. The best
    // match so far and its distance are kept together; INT_MAX lets the first file found win,
    // whatever its size.
    QString best;
    int bestDistance = INT_MAX;
    for (const char *kind : Kinds)
        for (int size : Sizes) {
            // Doubling the difference leaves room for a tie-break of one. For 14 pixels the 12
            // design scores 4 and the 16 design 3, so the larger is taken and scaled down, which
            // keeps more detail than scaling up. An exact size scores -1, the lowest value there
            // is.
            const int distance = 2 * std::abs(size - ASize) - (size >= ASize ? 1 : 0);
            // Tested before the disk is touched, so only a candidate that would win costs a file
            // check. With ">=" an equal score does not replace the earlier find: of two icons in
            // the 16 folders of "actions" and "status" the one from "actions" stays. Once an exact
            // size is found, no further file is looked for.
            if (distance >= bestDistance)
                continue;
            // The kind comes before the size in the path, as in "<folder>/actions/16/flag.svg". A
            // theme that puts the size folder first would yield no icon here, although its
            // index.theme lets FindFolder accept it.
            const QString file =
                QStringLiteral("%1/%2/%3/%4.svg").arg(AFolder, QLatin1String(kind)).arg(size).arg(AName);
            if (QFileInfo::exists(file)) {
                best = file;
                bestDistance = distance;
            }
        }
    // Still empty when no folder has the name; the caller takes that as "no icon" and does not try
    // to read a file.
    return best;
}

// Reads one icon file as a square image of ASize pixels. A file that cannot be read, or a Qt
// without the SVG image plugin, gives a null image, which the callers treat like an icon that does
// not exist.
QImage Render(const QString &AFile, int ASize)
{
    QImageReader reader(AFile);
    // Has to be set before read: the SVG is then drawn straight at the wanted size. Scaling the
    // finished image instead would blur the thin lines of small icons. Both sides get the same
    // length, so a design that is not square would be stretched.
    reader.setScaledSize(QSize(ASize, ASize));
    QImage img = reader.read();
    if (img.isNull())
        return img;
    // The premultiplied format is the one QPainter blends on most efficiently, and these images
    // are painted on again when they are tinted or get an overlay. The blank images of
    // KalmoraBuildImageList use it as well.
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Turns a picture into a pale grey one of the same shape, for the mark of a disabled check box. It
// works on its own copy, so the image passed in, which may share its pixels with the icon cache,
// stays as it was.
QImage Greyed(const QImage &AImage)
{
    // The plain format keeps colour and alpha apart. In the premultiplied one no colour value may
    // exceed the alpha, so writing a grey of 96 or more into a nearly transparent pixel would make
    // it invalid.
    QImage img = AImage.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        // In this format each pixel is one 32-bit QRgb, which is what makes the cast valid. The
        // row is fetched through scanLine for each y because rows are addressed by their own start
        // and not by counting on from the last one.
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // Squeezes the brightness into the upper middle of the scale: black (0) becomes 96 and
            // white (255) becomes 127 + 96 = 223. The result stays within a byte, so no clamping
            // is needed, and even a black mark comes out visibly faded.
            const int g = qGray(line[x]) / 2 + 96;
            // The alpha is carried over unchanged, so smooth edges stay smooth and the transparent
            // ground stays transparent.
            line[x] = qRgba(g, g, g, qAlpha(line[x]));
        }
    }
    return img;
}

} // namespace KalmoraImageTableLocal

// The span looks straight into the constant table, which lives as long as the program. Callers may
// keep the span or pointers to its entries without copying them.
std::span<const TKalmoraImageEntry> KalmoraImageTable()
{
    return KalmoraImageTableLocal::Table;
}

// Finds the row for an index by walking the table, so rows need not be sorted and a list may have
// gaps: index 20 of the toolbar list has no row and gives null. If two rows had the same list and
// index, the first would win and the second would never show, so a new row needs a free number.
const TKalmoraImageEntry *KalmoraImageEntry(TKalmoraImageList AList, int AIndex)
{
    for (const TKalmoraImageEntry &e : KalmoraImageTableLocal::Table)
        if (e.List == AList && e.Index == AIndex)
            return &e;
    return nullptr;
}

// The side in pixels of one picture of a list at its base size. It is separate from the ASize the
// drawing functions take: they draw at whatever size they are given and do not ask for this one.
int KalmoraImageListBaseSize(TKalmoraImageList AList)
{
    switch (AList) {
    case TKalmoraImageList::CheckBoxes:
        return 13;
    case TKalmoraImageList::Modules32:
        return 32;
    // Takes in every list not named above, and so also a list added later. One that needs another
    // size has to get its own case, as the default keeps the compiler from pointing out that it is
    // missing.
    default:
        return 16;
    }
}

QString KalmoraIconThemeFolder()
{
    // The folders are searched on the first call only. C++ makes the set-up of a local static safe
    // when several threads arrive at once. An empty result is kept too, so a theme installed while
    // the program runs is noticed only after a restart.
    static const QString folder = KalmoraImageTableLocal::FindFolder();
    return folder;
}

// Answers the theme's icon at the given size, or a null image when the theme, the name or a
// readable file is missing. Each pair of name and size is looked up and drawn once, and later
// calls are served from the cache.
QImage KalmoraThemeIcon(const QString &AName, int ASize)
{
    // Guards the cache, which all threads share. The lock is held during the search and the
    // drawing too, so two threads asking for the same icon do not both do the work; the price is
    // that a thread waits even for a different icon.
    static QMutex mutex;
    static QHash<QString, QImage> cache;
    // Rows without a theme icon, such as the unchecked boxes, arrive here with an empty name. They
    // get their null image at once, without the lock and without an entry in the cache.
    if (AName.isEmpty() || ASize <= 0)
        return QImage();
    // The size is part of the key, as in "flag@16" and "flag@22", because each size is drawn from
    // the design that suits it best and not scaled from another.
    const QString key = AName + u'@' + QString::number(ASize);
    QMutexLocker lock(&mutex);
    const auto it = cache.constFind(key);
    // Hands out a copy while the lock is still held. QImage shares its pixels until one side
    // writes, so this is cheap, and a caller that paints on its copy does not change the cached
    // one.
    if (it != cache.constEnd())
        return *it;
    // Stays null unless the theme, a file for the name and the reading of that file all work out.
    // The three failures look alike to the caller.
    QImage img;
    const QString folder = KalmoraIconThemeFolder();
    if (!folder.isEmpty()) {
        const QString file = KalmoraImageTableLocal::IconFile(folder, AName, ASize);
        if (!file.isEmpty())
            img = KalmoraImageTableLocal::Render(file, ASize);
    }
    // A null image is stored as well. Without that, a name the theme lacks would cost up to 72
    // file checks each time it is asked for. Nothing is ever removed, so the cache grows with the
    // number of different names and sizes in use.
    cache.insert(key, img);
    return img;
}

// Builds the finished picture of one table row: the theme icon first, then its colour, then the
// grey of a disabled mark, and the small overlay last. The overlay comes after the others so that
// it keeps its own colours.
QImage KalmoraEntryPicture(const TKalmoraImageEntry &AEntry, int ASize)
{
    using namespace KalmoraImageTableLocal;
    QImage img = KalmoraThemeIcon(QString::fromLatin1(AEntry.Icon), ASize);
    // Leaves before the tint, the grey and the overlay, so those steps apply to theme icons only.
    // The glyph alone stands for the row when the icon is missing.
    if (img.isNull())
        return KalmoraGlyphPicture(AEntry.Fallback, ASize);
    if (const QColor tint = TintOf(AEntry); tint.isValid())
        img = KalmoraTinted(img, tint);
    // The fallback glyph serves here as a sign as well. The checked and the checked-but-disabled
    // box name the same theme icon, and only this value tells them apart, so changing the glyph in
    // that row would also take the grey away.
    if (AEntry.Fallback == G::CheckMarkGrey)
        img = Greyed(img);
    // Looks at the first character, so "" means no overlay. A null pointer in the table would
    // crash here; a row without an overlay has to say "".
    if (*AEntry.Overlay) {
        // The state sits in the bottom-right corner on a light disc so it
        // stays readable over the thing it marks.
        const int small = qMax(6, ASize * 9 / 16);
        // The overlay takes nine sixteenths of the side, but at least 6 pixels: 9 of 16, 18 of 32,
        // and 6 instead of 5 for a picture of 10. It is fetched at that size rather than scaled
        // from the large icon, so it stays sharp.
        const QImage overlay = KalmoraThemeIcon(QString::fromLatin1(AEntry.Overlay), small);
        // When the theme lacks the overlay, the main icon is answered without its mark, and no
        // empty disc is drawn over it.
        if (!overlay.isNull()) {
            // Opening the painter gives img its own pixels if it still shares them with the cache,
            // so the overlay does not end up in the plain icon. The painter ends with this block,
            // before the image is returned.
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            // For a picture of 16 pixels this is the 9 by 9 square from (7, 7), which ends exactly
            // at the right and bottom edges.
            const QRectF at(ASize - small, ASize - small, small, small);
            // Without this the disc would get the painter's default black outline.
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 255, 255, 230));
            // The disc reaches one pixel beyond the overlay on each side. At 16 pixels it starts
            // at (6, 6) and is 11 wide, so its right and bottom rims fall outside the image and
            // are cut off; the rim towards the main icon is the one that shows.
            p.drawEllipse(at.adjusted(-1, -1, 1, 1));
            // Has to follow the disc, which would otherwise cover it.
            p.drawImage(at.topLeft(), overlay);
        }
    }
    return img;
}

// Makes a list in which the position of a picture is its index in the table, so a screen can use
// the number it names directly. Indexes without a row are filled with transparent pictures to keep
// the later ones in place.
QList<QImage> KalmoraBuildImageList(TKalmoraImageList AList, int ASize)
{
    int count = 0;
    // The length follows from the highest index and not from the number of rows. The status list
    // ends at 64 and so gets 65 pictures, although only nine of them have a row. A list without
    // rows comes out empty.
    for (const TKalmoraImageEntry &e : KalmoraImageTable())
        if (e.List == AList)
            count = qMax(count, e.Index + 1);
    QList<QImage> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Searches the table again for each position, which lets the rows stand in any order.
        const TKalmoraImageEntry *entry = KalmoraImageEntry(AList, i);
        if (entry) {
            list << KalmoraEntryPicture(*entry, ASize);
        } else {
            QImage blank(ASize, ASize, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds whatever was in its memory, so without the fill a gap could show
            // as coloured noise.
            blank.fill(Qt::transparent);
            list << blank;
        }
    }
    return list;
}

// Tells whether there is anything to see: false for a null image and for one that is transparent
// throughout, such as the fillers KalmoraBuildImageList puts into gaps. An icon on a button could
// otherwise take up room and show nothing.
bool KalmoraHasPicture(const QImage &AImage)
{
    if (AImage.isNull())
        return false;
    // Brings each source format to 32 bits per pixel with a readable alpha, which the cast below
    // depends on. An image without an alpha channel becomes fully opaque here and so counts as a
    // picture.
    const QImage img = AImage.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        // One pixel that is not fully transparent is enough, however faint, and ends the search.
        // Only an empty image is read to its last pixel.
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) > 0)
                return true;
    }
    return false;
}

// Paints the whole shape of a picture in one colour. The image is taken by value, so the painting
// happens on a copy and the caller's image keeps its colours. It must not be null, since a painter
// cannot open on a null image; KalmoraEntryPicture has ruled that out before it calls.
QImage KalmoraTinted(QImage AImage, const QColor &AColor)
{
    QPainter p(&AImage);
    // SourceIn takes the colour from the fill and multiplies its alpha by that of the pixel
    // already there: an opaque pixel gets the full colour, one with alpha 128 about half of it,
    // and a transparent one stays transparent. The mode must be set before the fill, which would
    // otherwise cover the whole square. An image without transparency would become a plain
    // coloured square even so.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(AImage.rect(), AColor);
    return AImage;
}
