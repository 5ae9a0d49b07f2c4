// Plain routines the runtime core and many screens share: invoice-style
// names, appointment-book time slots, padding, phone checks, the text colour
// on a coloured background, marked list items, file listings, JPEG halving,
// postal codes, Base64 of a file and the workstation's folders.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;
class QLocale;
class QTime;
class QPainter;
class QRect;
class TStrings;

// ------------------------------------------------------------ invoice styles

constexpr int InvoiceStyleCount = 22;
// The name of invoice style `Index`; "" outside 0..21.
QString GetInvoiceStyleName(int Index);

// --------------------------------------------------------------- time slots

// name=value lines "<short time>=<minute of day>", each ended by CR LF. The
// first form reads the start time with the system's time format and makes
// Hours * (60 div Step) lines; the second runs from First while below Last.
// A minute of 1440 or more stands for the next day.
QString BuildTimeSlotList(const QString &StartTime, int Hours, int Step);
QString BuildTimeSlotList(int First, int Last, int Step);
// The caption of a time slot: the locale's short time form without seconds
// (some locales put seconds into their short form; a slot never has any).
QString TimeSlotCaption(const QTime &ATime, const QLocale &ALocale);
// In the program's short time format (its settings, not the desktop's).
QString TimeSlotCaption(const QTime &ATime);

// ------------------------------------------------------------------- padding

// Exactly Count characters: appends Ch (nothing when Ch is NUL) and keeps the
// first Count characters of a longer text.
QString PadRight(const QString &S, QChar Ch, int Count);
// Puts Ch in front and keeps the last Count characters of a longer text.
QString PadLeft(const QString &S, QChar Ch, int Count);

// Empty, exactly 7, or 10 or more characters.
bool IsValidPhoneNumber(const QString &S);

// ---------------------------------------------------------- colours and lists

// Colours are Windows colour values 0x00BBGGRR; 0xFF0000nn is system colour nn.
// True when white text is to be drawn on the colour, False for black.
bool ContrastTextColor(quint32 Color);
// The RGB value of a colour with system colours resolved from the palette.
quint32 ResolveColorRef(quint32 Color);

// Lines "{*name*}=value" lose their markers and get the object flag 1.
void StripItemMarkers(TStrings &Strings);
// Draws line `Index` of an owner-drawn list: greyed when flagged.
void DrawMarkedListItem(TStrings &Strings, QPainter &Canvas, const QRect &Rect, bool Selected, int Index);

// ------------------------------------------------------------------ files

// Appends the plain (not hidden) files of Folder whose names end in Ext; an
// Ext without "." gets one, an empty Ext lists every file.
void ListFiles(const QString &Folder, const QString &Ext, bool WithPath, TStrings &List);

// Replaces the JPEG picture held in Stream by the picture at half its width
// and height (integer division), re-encoded as JPEG. The stream holds exactly
// the new JPEG afterwards. Throws EStreamError when the bytes are no JPEG.
void HalveJPEGStream(QByteArray &Stream);

// The global postal-code format used when no mask is given.
void SetPostalCodeFormat(const QString &Mask);
QString PostalCodeFormat();
// The value laid out by the mask ("*" as fill); the value unchanged when it
// does not fit or there is no mask.
QString FormatPostalCode(const QString &Value, const QString &Mask = QString());

// Standard Base64 (with padding, no line breaks) of the whole stream read from
// its start; "" for a null or empty stream or when reading fails.
QString StreamToBase64(QIODevice *Stream);

// -------------------------------------------------------------- folders

// Every folder result ends with "/". The workstation's own folders live under
// the user's data location, not beside the program: the program folder may be
// read-only.
enum class TSpecialFolder { CommonDocuments, LocalAppData, ProgramFiles };
QString GetSpecialFolder(TSpecialFolder Id);
QString GetCommonDocumentsFolder();
QString GetLocalAppDataFolder();
QString GetProgramFilesFolder();
QString GetVendorFolderName();
QString GetDefaultInstallFolder();
QString GetInstalledVersion();
QString GetUninstallFolder();
QString MigrateInstallFolder(const QString &DefaultFolder, const QString &OldFolder);
QString GetInstallFolder();
QString GetProgramFolder();
QString GetDictionariesFolder();
QString GetDocumentsFolder();
QString GetTemplatesFolder();
QString GetInvoiceFolder();
QString GetLogsFolder();
QString GetXChargeFolder();
QString GetFaxFolder();
QString GetTempFolder();
// The signed-in user's own settings on this workstation (grid layouts, ...).
QString GetUserSettingsFolder(int AUserID);
QString GetClientConfigFileName();
QString GetAppConfigFileName();
bool IsSFTPLibraryAvailable();

// Tests and deployments may point the workstation's root elsewhere.
void SetProgramFolderOverride(const QString &Folder);
void SetTempFolderOverride(const QString &Folder);

// Deletes every "_km*.*" file in the temporary folder and below; files that
// cannot be deleted stay. Does nothing when the temporary folder is unknown.
void DeleteTempFiles();
