/*
 * Answers questions about the running application's widgets over a local socket: where they are,
 * what they show and what state they are in. A request is one line with a JSON object whose "cmd"
 * picks the question; the reply is one line with a JSON array, empty when nothing matched. Serve
 * reads the lines, Answer dispatches them, Find narrows down windows and widgets, and Item locates
 * a part inside one widget. No state is kept between requests, as each walks the live widgets
 * afresh.
 */
#include "Shell/KalmoraWidgetProbe.h"

#include "Calendar/OrbelCalendars.h"
#include "Containers/OrbelWinXPBar.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdit.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelCustomGridControl.h"
#include "ListControls/OrbelListBox.h"
#include "Pages/OrbelPageControl.h"
#include "ReportPages.h"
#include "ReportPreview.h"

#include <QComboBox>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QTextEdit>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTabBar>
#include <QWidget>

namespace KalmoraWidgetProbeLocal {

// Reduces a caption to its bare words: "&Save\tCtrl+S" becomes "Save". Every ampersand goes,
// doubled ones too, so "A && B" compares as "A  B" with two spaces.
QString Plain(QString AText)
{
    AText.remove(QLatin1Char('&'));
    return AText.section(QLatin1Char('\t'), 0, 0).trimmed();
}

// In screen pixels: what the X server and a test's pointer count in.
QJsonObject RectOf(const QWidget *AWidget, const QRect &ALocal)
{
    // Qt maps in logical pixels, so position and size are both scaled: at a ratio of 1.5, a widget
    // at 100, 40 sized 80 by 20 answers 150, 60, 120, 30.
    const qreal ratio = AWidget->devicePixelRatioF();
    const QPoint at = AWidget->mapToGlobal(ALocal.topLeft());
    return {{QStringLiteral("x"), qRound(at.x() * ratio)},
            {QStringLiteral("y"), qRound(at.y() * ratio)},
            {QStringLiteral("w"), qRound(ALocal.width() * ratio)},
            {QStringLiteral("h"), qRound(ALocal.height() * ratio)}};
}

// The first kind that fits decides. The "text" property is the fallback for buttons, labels and
// whatever else declares one; a widget without it gives an empty string.
QString TextOf(const QWidget *AWidget)
{
    if (const auto *edit = qobject_cast<const TKCustomEdit *>(AWidget))
        return edit->Text();
    if (AWidget->isWindow())
        return AWidget->windowTitle();
    if (const auto *combo = qobject_cast<const QComboBox *>(AWidget))
        return combo->currentText();
    if (const auto *memo = qobject_cast<const QTextEdit *>(AWidget))
        return memo->toPlainText();
    const QVariant text = AWidget->property("text");
    return text.canConvert<QString>() ? text.toString() : QString();
}

QJsonObject Describe(QWidget *AWidget)
{
    QJsonObject o = RectOf(AWidget, AWidget->rect());
    o.insert(QStringLiteral("class"), QString::fromLatin1(AWidget->metaObject()->className()));
    o.insert(QStringLiteral("name"), AWidget->objectName());
    o.insert(QStringLiteral("window"), AWidget->window()->windowTitle());
    o.insert(QStringLiteral("enabled"), AWidget->isEnabled());
    o.insert(QStringLiteral("focus"), AWidget->hasFocus());
    o.insert(QStringLiteral("text"), TextOf(AWidget));
    // The key is there only for buttons, so a missing "checked" differs from one that is false.
    if (const auto *button = qobject_cast<const QAbstractButton *>(AWidget))
        o.insert(QStringLiteral("checked"), button->isChecked());
    // A drop-down's or date box's button, where the mouse opens its list.
    if (qobject_cast<TKCustomEdit *>(AWidget))
        for (QWidget *child : AWidget->findChildren<QWidget *>())
            if (qobject_cast<TKEditButton *>(child) && child->isVisible()) {
                // Only the first visible button found is reported, even when the edit has several.
                o.insert(QStringLiteral("button"), RectOf(child, child->rect()));
                break;
            }
    return o;
}

// Qt can call a widget of zero size visible, though it offers no point to click.
bool Shown(const QWidget *AWidget) { return AWidget->isVisible() && AWidget->width() > 0 && AWidget->height() > 0; }

// The shown top-level windows, the active modal one first, then the active one.
QList<QWidget *> Windows()
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (Shown(w))
            windows << w;
    // Each call moves its window to the head, so the last call wins: an open popup leads, then the
    // modal window, then the active one. A null or unshown window is not in the list and changes
    // nothing.
    const auto front = [&windows](QWidget *AFirst) {
        if (AFirst && windows.removeOne(AFirst))
            windows.prepend(AFirst);
    };
    front(QApplication::activeWindow());
    front(QApplication::activeModalWidget());
    front(QApplication::activePopupWidget());
    return windows;
}

// The wanted text may be any part of the title, in matching case, but has to be the whole object
// name or class name. Base class names count as well, and an empty text accepts every window.
bool WindowMatches(const QWidget *AWindow, const QString &AWanted)
{
    return AWanted.isEmpty() || AWindow->windowTitle().contains(AWanted) || AWindow->objectName() == AWanted
           || AWindow->inherits(AWanted.toLatin1().constData());
}

// Matches come in the order of Windows, so those of the frontmost window lead. A criterion left
// out is met by every widget; a request with none returns all that are shown.
QList<QWidget *> Find(const QJsonObject &ARequest)
{
    const QString name = ARequest.value(QStringLiteral("name")).toString();
    const QString text = ARequest.value(QStringLiteral("text")).toString();
    const QByteArray className = ARequest.value(QStringLiteral("class")).toString().toLatin1();
    const QString window = ARequest.value(QStringLiteral("window")).toString();
    const QString within = ARequest.value(QStringLiteral("within")).toString();
    // The widget's text goes through Plain but the requested one does not, so a request has to
    // spell captions without ampersands. A top-level window never matches by text; "window" is the
    // way to name it by title.
    const auto matches = [&](QWidget *w) {
        return Shown(w) && (name.isEmpty() || w->objectName() == name)
               && (className.isEmpty() || w->inherits(className.constData()))
               && (text.isEmpty() || (!w->isWindow() && Plain(TextOf(w)) == text));
    };
    QList<QWidget *> found;
    for (QWidget *top : Windows()) {
        if (!WindowMatches(top, window))
            continue;
        QList<QWidget *> roots{top};
        // With "within", the shown widgets of that object name replace the window as starting
        // points. If the window has none, it contributes nothing.
        if (!within.isEmpty()) {
            roots.clear();
            for (QWidget *w : top->findChildren<QWidget *>(within))
                if (Shown(w))
                    roots << w;
        }
        for (QWidget *root : roots) {
            if (root != top || within.isEmpty())
                if (matches(root) && !found.contains(root))
                    found << root;
            // Nested starting points reach the same widget twice, hence the check for duplicates.
            // findChildren also descends into dialogs parented to this window; they have their own
            // turn in Windows, hence the comparison with top.
            for (QWidget *w : root->findChildren<QWidget *>())
                if (matches(w) && !found.contains(w) && w->window() == top)
                    found << w;
        }
    }
    return found;
}

// Stands for an item that exists but is out of view. It is not empty, so Answer reports it,
// whereas an empty object means no such item and makes Answer try the next widget.
QJsonObject Hidden() { return {{QStringLiteral("hidden"), true}}; }

QJsonObject MenuItem(QWidget *AMenu, const QString &AText)
{
    // AMenu has to be a menu or a menu bar: when it is not the first, bar is used without a check.
    const auto *menu = qobject_cast<QMenu *>(AMenu);
    const auto *bar = qobject_cast<QMenuBar *>(AMenu);
    for (QAction *a : AMenu->actions())
        if (a->isVisible() && Plain(a->text()) == AText) {
            QJsonObject o = RectOf(AMenu, menu ? menu->actionGeometry(a) : bar->actionGeometry(a));
            o.insert(QStringLiteral("enabled"), a->isEnabled());
            return o;
        }
    return {};
}

// The row showing AText, or with APart the first row whose text holds it.
QJsonObject ListItem(TKCustomScrollListControl *AList, const QString &AText, bool APart)
{
    for (int i = 0; i < AList->GetItemCount(); ++i) {
        QString shown;
        AList->GetItemText(i, shown);
        // Without APart, the whole entry or the piece before its first bar may match: "Anna|12" is
        // found by "Anna" and by "Anna|12". With APart the raw text is searched, ampersands
        // included.
        if (APart ? !shown.contains(AText)
                  : Plain(shown) != AText && Plain(shown.section(QLatin1Char('|'), 0, 0)) != AText)
            continue;
        const QRect r = AList->ItemRect(i);
        // The centre decides: a row cut off at the edge still counts as in view while its middle
        // is inside.
        return r.isEmpty() || !AList->ClientRect().contains(r.center()) ? Hidden() : RectOf(AList, r);
    }
    return {};
}

// By object name, header caption, or "group title|caption" (the book's
// day over its resource).
TKCustomColumn *ColumnOf(TKCustomGridControl *AGrid, const QString &AColumn)
{
    if (TKCustomColumn *c = AGrid->GetColumnByName(AColumn))
        return c;
    // "Monday|Room 1" splits into the group "Monday" and the caption "Room 1". Without a bar the
    // group stays empty, and the first visible column with that caption is taken whatever its
    // group.
    const QString group = AColumn.contains(QLatin1Char('|')) ? AColumn.section(QLatin1Char('|'), 0, 0) : QString();
    const QString caption = AColumn.section(QLatin1Char('|'), -1);
    for (int i = 0; i < AGrid->Columns()->Count(); ++i)
        if (TKCustomColumn *c = AGrid->Columns()->GetItem(i); c->Visible()
            && Plain(c->Header()->Caption().section(QLatin1Char('\r'), 0, 0)) == caption
            && (group.isEmpty() || Plain(c->Header()->GroupTitle()) == group))
            return c;
    return nullptr;
}

QJsonObject GridCell(TKCustomGridControl *AGrid, const QJsonObject &ARequest)
{
    const QString text = ARequest.value(QStringLiteral("text")).toString();
    const QString column = ARequest.value(QStringLiteral("column")).toString();
    // A row given as 0 or more is used directly and the search by text is skipped.
    int row = ARequest.value(QStringLiteral("row")).toInt(-1);
    // The inner break leaves only the loop over columns; the test of row in this condition then
    // ends the search at the topmost match.
    for (int r = 0; row < 0 && !text.isEmpty() && r < AGrid->RowCount(); ++r)
        for (int c = 0; c < AGrid->Columns()->Count(); ++c)
            if (AGrid->Columns()->GetItem(c)->Visible() && Plain(AGrid->Cells(c, r)) == text) {
                row = r;
                break;
            }
    TKCustomColumn *col = column.isEmpty() ? nullptr : ColumnOf(AGrid, column);
    // A column that was named but not found gives no answer, instead of falling back to the
    // current column.
    if (row < 0 || (!column.isEmpty() && !col))
        return {};
    // The text only picks the row. The cell comes from the named column or, without one, from the
    // grid's current column, and a negative index is raised to 0 below.
    const int index = col ? AGrid->Columns()->IndexOf(col) : AGrid->CurrentColumn();
    const QRect cell = AGrid->GetCellRect(qMax(0, index), row);
    if (!AGrid->RowVisible(row) || !AGrid->GetBodyRect().contains(cell.center()))
        return Hidden();
    QJsonObject o = RectOf(AGrid->viewport(), cell);
    o.insert(QStringLiteral("row"), row);
    o.insert(QStringLiteral("text"), AGrid->Cells(qMax(0, index), row));
    return o;
}

// Menus, lists and grids return their helper's answer at once. The other kinds fall through when
// nothing matches, down to the empty object at the end.
QJsonObject Item(QWidget *AWidget, const QJsonObject &ARequest)
{
    const QString text = ARequest.value(QStringLiteral("text")).toString();
    if (qobject_cast<QMenu *>(AWidget) || qobject_cast<QMenuBar *>(AWidget))
        return MenuItem(AWidget, text);
    if (auto *list = qobject_cast<TKCustomScrollListControl *>(AWidget))
        return ListItem(list, text, ARequest.value(QStringLiteral("part")).toBool());
    if (auto *grid = qobject_cast<TKCustomGridControl *>(AWidget))
        return GridCell(grid, ARequest);
    if (auto *pages = qobject_cast<TKCustomPageControl *>(AWidget)) {
        for (int i = 0; i < pages->PageCount(); ++i)
            if (Plain(pages->Pages(i)->Caption()) == text) {
                const QRect r = pages->GetTabRect(pages->Pages(i));
                return r.isEmpty() ? Hidden() : RectOf(pages, r);
            }
    }
    if (auto *calendar = qobject_cast<TKCustomCalendar *>(AWidget)) {
        // The text has to be a date in the form yyyy-MM-dd. Its position in the month's list of
        // days is also the number of its cell.
        const qsizetype day = calendar->CalendarMonthInfo().indexOf(QDate::fromString(text, Qt::ISODate));
        if (day >= 0)
            return RectOf(calendar, calendar->CellRect(int(day)));
    }
    if (auto *bar = qobject_cast<TKCustomWinXPBar *>(AWidget)) {
        for (int i = 0; i < bar->VisibleCount(); ++i)
            if (Plain(bar->VisibleItem(i)->Caption()) == text)
                return RectOf(bar, bar->GetItemRect(i));
    }
    if (auto *tabs = qobject_cast<QTabBar *>(AWidget)) {
        for (int i = 0; i < tabs->count(); ++i)
            if (Plain(tabs->tabText(i)) == text)
                return RectOf(tabs, tabs->tabRect(i));
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(AWidget); view && view->model()) {
        // The row showing the text in any column; "column" (a header's
        // caption) names the cell of that row to answer.
        QAbstractItemModel *model = view->model();
        const QString column = ARequest.value(QStringLiteral("column")).toString();
        int at = -1;
        for (int c = 0; c < model->columnCount() && !column.isEmpty() && at < 0; ++c)
            if (model->headerData(c, Qt::Horizontal).toString() == column)
                at = c;
        // Columns are tried from left to right and the first hit is used, child rows of a tree
        // included. The text is compared as the model gives it, without Plain.
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndexList hits =
                model->match(model->index(0, c), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
            if (hits.isEmpty())
                continue;
            // A column caption that was not found leaves at negative, and the cell holding the
            // text itself is answered.
            const QModelIndex cell = at >= 0 ? hits.first().siblingAtColumn(at) : hits.first();
            const QRect r = view->visualRect(cell);
            // A cell that is partly in view is enough here, unlike in the lists and grids above,
            // where the centre has to show.
            if (r.isEmpty() || !view->viewport()->rect().intersects(r))
                return Hidden();
            QJsonObject o = RectOf(view->viewport(), r);
            // A check list's entry tells whether it is ticked.
            if (const QVariant tick = cell.data(Qt::CheckStateRole); tick.isValid())
                o.insert(QStringLiteral("checked"), tick.toInt() == Qt::Checked);
            return o;
        }
    }
    return {};
}

// The entries of a list or menu, as shown.
QJsonArray Texts(QWidget *AWidget)
{
    // Entries of lists keep their raw text while those of menus go through Plain. A widget of none
    // of the kinds below leaves the array empty.
    QJsonArray texts;
    if (auto *list = qobject_cast<TKCustomScrollListControl *>(AWidget))
        for (int i = 0; i < list->GetItemCount(); ++i) {
            QString shown;
            list->GetItemText(i, shown);
            texts << shown;
        }
    if (qobject_cast<QMenu *>(AWidget) || qobject_cast<QMenuBar *>(AWidget))
        for (QAction *a : AWidget->actions())
            if (a->isVisible() && !a->isSeparator())
                texts << Plain(a->text());
    // A report preview's page in view: each text it prints, line by line.
    if (auto *preview = qobject_cast<TKReportPreview *>(AWidget); preview && preview->ShownPage())
        for (const TKPreparedObject &o : preview->ShownPage()->Objects)
            for (const TKTextLine &line : o.Lines) {
                QString shown;
                // The runs are joined first, so a line made of several pieces comes out as one
                // text.
                for (const TKTextRun &run : line.Runs)
                    shown += run.Text;
                if (!shown.trimmed().isEmpty())
                    texts << shown;
            }
    return texts;
}

// Every text a shown window shows: its title, its widgets' captions and
// values, the entries of its lists and the cells of its grids' shown rows
// (as their columns draw them).
QJsonArray ShownTexts(const QJsonObject &ARequest)
{
    QJsonArray texts;
    // Blank texts are dropped; the others are added untrimmed and repeats are kept.
    const auto add = [&texts](const QString &AText) {
        if (!AText.trimmed().isEmpty())
            texts << AText;
    };
    for (QWidget *top : Windows()) {
        if (!WindowMatches(top, ARequest.value(QStringLiteral("window")).toString()))
            continue;
        add(top->windowTitle());
        // A painted window (a balloon hint) shows what it tells a screen reader.
        add(top->accessibleName());
        add(top->accessibleDescription());
        // A preview window's page in view.
        if (qobject_cast<TKReportPreview *>(top))
            for (const QJsonValue &v : Texts(top))
                add(v.toString());
        for (QWidget *w : top->findChildren<QWidget *>()) {
            // A dialog parented to this window is among its children too; its widgets are left for
            // its own turn as a top-level window.
            if (!Shown(w) || w->window() != top)
                continue;
            if (auto *grid = qobject_cast<TKCustomGridControl *>(w)) {
                QList<int> columns;
                for (int c = 0; c < grid->Columns()->Count(); ++c)
                    if (grid->Columns()->GetItem(c)->Visible())
                        columns << c;
                const QRect body = grid->GetBodyRect();
                // The cell in the first visible column stands for its row, which is read when that
                // cell touches the body even in part. All visible columns are then added,
                // including those scrolled out sideways.
                for (int r = 0; !columns.isEmpty() && r < grid->RowCount(); ++r)
                    if (grid->RowVisible(r) && body.intersects(grid->GetCellRect(columns.first(), r)))
                        for (int c : std::as_const(columns))
                            add(grid->Columns()->GetItem(c)->GetDisplayText(r, grid->Cells(c, r)));
                continue;
            }
            if (auto *tabs = qobject_cast<QTabBar *>(w)) {
                for (int i = 0; i < tabs->count(); ++i)
                    add(tabs->tabText(i));
                continue;
            }
            for (const QJsonValue &v : Texts(w))
                add(v.toString());
            // A menu's entries were added just above, so its own text is left out.
            if (!qobject_cast<QMenu *>(w) && !qobject_cast<QMenuBar *>(w))
                add(TextOf(w));
        }
    }
    return texts;
}

QJsonDocument Answer(const QJsonObject &ARequest)
{
    // An unknown or missing command passes all the branches and is answered with an empty array.
    const QString cmd = ARequest.value(QStringLiteral("cmd")).toString();
    QJsonArray list;
    if (cmd == QLatin1String("windows")) {
        for (QWidget *w : Windows()) {
            QJsonObject o = Describe(w);
            o.insert(QStringLiteral("modal"), w->isModal());
            o.insert(QStringLiteral("active"), w->isActiveWindow());
            list << o;
        }
    } else if (cmd == QLatin1String("find")) {
        for (QWidget *w : Find(ARequest))
            list << Describe(w);
    } else if (cmd == QLatin1String("item")) {
        QJsonObject target = ARequest;
        // For "item" the text names the part, not the widget. Left in, it would make Find look for
        // a widget that itself shows that text.
        target.remove(QStringLiteral("text"));
        for (QWidget *w : Find(target))
            if (const QJsonObject o = Item(w, ARequest); !o.isEmpty()) {
                list << o;
                break;
            }
    } else if (cmd == QLatin1String("items")) {
        // The first matching widget that has entries answers; the assignment inside the condition
        // leaves its texts in list.
        for (QWidget *w : Find(ARequest))
            if (!(list = Texts(w)).isEmpty())
                break;
    } else if (cmd == QLatin1String("texts")) {
        list = ShownTexts(ARequest);
    } else if (cmd == QLatin1String("focus")) {
        if (QWidget *w = QApplication::focusWidget())
            list << Describe(w);
    } else if (cmd == QLatin1String("shot")) {
        // The whole screen (its root window), as a screen capture tool takes
        // it, without a tool's start-up for every picture.
        QScreen *screen = QGuiApplication::primaryScreen();
        // The picture goes to the named file and the reply holds a single true or false, false
        // also when there is no screen.
        list << (screen && screen->grabWindow(0).save(ARequest.value(QStringLiteral("file")).toString(), "PNG"));
    }
    return QJsonDocument(list);
}

void Serve(QLocalSocket *ASocket)
{
    // One readyRead may bring half a line or several. A partial line stays buffered until more
    // arrives, and the loop answers each complete one in order.
    while (ASocket->canReadLine()) {
        // Malformed JSON becomes an empty object and so gets an empty array, which keeps replies
        // at one per request line.
        const QJsonObject request = QJsonDocument::fromJson(ASocket->readLine()).object();
        // The compact form holds no line breaks, so the newline marks the end of the reply.
        ASocket->write(Answer(request).toJson(QJsonDocument::Compact) + '\n');
    }
}

} // namespace KalmoraWidgetProbeLocal

void KalmoraStartWidgetProbe(const QString &AName)
{
    using namespace KalmoraWidgetProbeLocal;
    // On Unix a crashed run can leave its socket file behind, and listen would then fail on the
    // name.
    QLocalServer::removeServer(AName);
    // The application object owns the server, so it has to exist before this call, and the probe
    // lasts until it is destroyed.
    auto *server = new QLocalServer(qApp);
    // Only this user may ask where the windows are.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        // One signal may cover several waiting connections, so all of them are taken.
        while (QLocalSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] { Serve(socket); });
            // The signal comes from the socket itself, so its deletion waits for the event loop.
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // A failure is only logged, and the program runs on without the probe.
    if (!server->listen(AName))
        qWarning("the widget probe cannot listen on %s", qPrintable(AName));
}
