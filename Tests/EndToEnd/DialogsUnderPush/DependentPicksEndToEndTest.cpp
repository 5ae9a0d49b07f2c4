// Every dialog the appointment book, the lists and the account views open
// from their registered actions, walked by a clerk who holds the demo's rights
// at the first office of two, the screens themselves and the record screens
// on a demo record with each of their pages and what a page's buttons and
// choices bring up (the guardian, a policy holder who is another person), a
// list's row actions on its current row: each pick list
// whose items follow another's choice (a client's incidents, an incident's
// policies, an office's providers...) is found by changing that choice. A
// value chosen under one parent, the parent changed to one that does not
// offer it (one without children where there is one), the value is gone:
// nothing of the old parent stays behind to be stored under the new one.
#include "../RecordScreens/RecordScreenCases.h"
#include "ClerkWalk.h"
#include "ClientEndToEnd.h"
#include "EventLoopWait.h"
#include "Finally.h"

#include "Accounts/KalmoraCustomActivitiesModule.h"
#include "Accounts/KalmoraPayorAccountView.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Grid/OrbelDBGrid.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Records/KalmoraClientListModule.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Shell/KalmoraListModule.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>

namespace DependentPicksEndToEndLocal {

using namespace KalmoraClerkWalk;

// The values a pick list offers, in its order.
QStringList Values(TKCustomComboBox *ABox)
{
    QStringList out;
    for (int i = 0; i < ABox->Items()->Count(); ++i)
        if (const QString v = TKCustomComboBox::ValuePart(ABox->Items()->Strings(i)); !v.isEmpty() && !out.contains(v))
            out << v;
    return out;
}

// Picks the line of that value from the open list, as the user does.
void Pick(TKCustomComboBox *ABox, const QString &AValue)
{
    ABox->DropDown();
    TKComboBoxDropDownList *list = ABox->DropDownList();
    if (!list) {
        ABox->ChangeValue(AValue);
        return;
    }
    for (int i = 0; i < list->Items()->Count(); ++i)
        if (TKCustomComboBox::ValuePart(list->Items()->Strings(i)) == AValue)
            list->SetItemIndex(i);
    ABox->AcceptListSelection();
}

// A value kept that the list no longer offers.
bool Stale(TKCustomComboBox *ABox)
{
    const QString value = ABox->AsValue();
    return !value.isEmpty() && !Values(ABox).contains(value);
}

class DependentPicks : public TClerkWalk
{
protected:
    void SetUp() override
    {
        StartWithClerk();
        // A client of the office without any incident: a parent with no children.
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME) VALUES "
                                   "(990301, 'PT', 'Aalto', 'Ada', 'Aalto, Ada')"));
        Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, LOCATION_ID) VALUES (990301, 1)"));
        // The record's client (104) with a payor on his incident, so that
        // his incident has a policy and claim page to walk.
        Server.Exec(
            QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (ID, INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL, "
                           "PERCENTAGE, TAKE_ACTION, RENEW_TYPE, ACCEPT_ASSIGNMENT, PAYMENT_TO_CLIENT, WARNING, "
                           "INACTIVE, DELETED) VALUES (990501, 304, 104, 251, 1, '80', 'R2', 'N', 'Y', 'N', "
                           "'N', 'N', 'N')"));
        ASSERT_NO_FATAL_FAILURE(SignInAsClerk());
    }

    void TearDown() override
    {
        CloseScreens();
        TClientEndToEnd::TearDown();
    }

    TKCustomModuleForm *Open(TKCustomModuleClass AClass, TKind AKind)
    {
        TKCustomModuleForm *shown = ShowWalked(AClass, AKind);
        QCoreApplication::processEvents();
        if (Res)
            Res->Shown.clear();
        return shown;
    }

    // The pick lists of a window the user can choose in.
    static QList<TKCustomComboBox *> PickLists(QWidget *AWindow)
    {
        QList<TKCustomComboBox *> out;
        for (TKCustomComboBox *box : AWindow->findChildren<TKCustomComboBox *>())
            if (box->window() == AWindow->window() && box->isVisible() && box->isEnabled()
                && !box->objectName().isEmpty())
                out << box;
        return out;
    }

    // Every pair of pick lists of AWindow where the child's items follow the
    // parent's choice, each walked: a child's value under one parent, then a
    // parent that does not offer it.
    void Probe(QWidget *AWindow, const QString &AWhere, const QString &AStage = QString())
    {
        const QString kind = QString::fromLatin1(AWindow->metaObject()->className()) + AStage;
        if (Probed.contains(kind))
            return;
        Probed << kind;
        const QList<TKCustomComboBox *> boxes = PickLists(AWindow);
        for (TKCustomComboBox *parent : boxes) {
            const QStringList parents = Values(parent).mid(0, 40);
            if (parents.size() < 2)
                continue;
            QPointer<TKCustomComboBox> guard(parent);
            const QString kept = parent->AsValue();
            // The children's offers under each parent value.
            QHash<TKCustomComboBox *, QHash<QString, QStringList>> offers;
            for (const QString &value : parents) {
                Pick(parent, value);
                QCoreApplication::processEvents();
                if (!guard)
                    return;
                for (TKCustomComboBox *child : boxes)
                    if (child != parent && child->Style() != kbsText)
                        offers[child][value] = Values(child);
            }
            for (TKCustomComboBox *child : boxes) {
                if (child == parent || child->Style() == kbsText)
                    continue;
                const QHash<QString, QStringList> &byParent = offers[child];
                QSet<QString> distinct;
                for (const QStringList &o : byParent)
                    distinct << o.join(u'\n');
                if (distinct.size() < 2)
                    continue;
                const QString pair = kind + u' ' + parent->objectName() + QStringLiteral(" -> ") + child->objectName();
                ++Pairs;
                // A parent with children and the child's value under it; then
                // the parent offering fewest children that lacks that value.
                QString from, childValue, to;
                for (const QString &value : parents)
                    if (!byParent.value(value).isEmpty()) {
                        from = value;
                        childValue = byParent.value(value).constLast();
                        break;
                    }
                qsizetype fewest = -1;
                for (const QString &value : parents)
                    if (value != from && !byParent.value(value).contains(childValue)
                        && (fewest < 0 || byParent.value(value).size() < fewest)) {
                        to = value;
                        fewest = byParent.value(value).size();
                    }
                if (from.isEmpty() || to.isEmpty()) {
                    Unwalked << pair;
                    continue;
                }
                Pick(parent, from);
                QCoreApplication::processEvents();
                Pick(child, childValue);
                QCoreApplication::processEvents();
                Pick(parent, to);
                QCoreApplication::processEvents();
                if (!guard)
                    return;
                Walked << pair + (fewest == 0 ? QStringLiteral(" (to one without children)") : QString());
                EXPECT_FALSE(Stale(child))
                    << qPrintable(AWhere) << ": " << qPrintable(pair) << " keeps " << qPrintable(child->AsValue())
                    << " of " << qPrintable(from) << " under " << qPrintable(to);
            }
            // Back to the first choice as the user picks it, so a list
            // filtered by it shows its rows again.
            if (guard && !kept.isEmpty() && Values(parent).contains(kept))
                Pick(parent, kept);
            else if (guard)
                parent->ChangeValue(kept);
        }
        Res->Shown.clear();
    }

    // The window as shown, then with each choice of its radio groups made as
    // the user clicks it (a policy holder who is another person opens the
    // holder's own address); what the probe typed is dropped each time.
    void ProbeChoices(TKalmoraDetailModuleForm *AForm, const QString &AWhere, const QString &AStage)
    {
        Probe(AForm, AWhere, AStage);
        AForm->DiscardChanges();
        for (TKRadioGroup *group : AForm->findChildren<TKRadioGroup *>()) {
            if (!group->isVisible() || !group->isEnabled() || group->objectName().isEmpty())
                continue;
            for (int i = 0; i < group->ButtonCount(); ++i) {
                QRadioButton *button = group->GetButtons(i);
                if (!button || !button->isVisible() || !button->isEnabled() || button->isChecked())
                    continue;
                button->click();
                QCoreApplication::processEvents();
                Probe(AForm, AWhere, AStage + u'/' + group->objectName() + u'=' + QString::number(i));
                AForm->DiscardChanges();
            }
        }
    }

    // Every page of a record screen shown as the user clicks its tab, and
    // each page a page's buttons bring up (an incident's policy and claim),
    // each probed.
    void ProbePages(TKalmoraDetailModuleForm *AForm, const QString &AWhere)
    {
        QPointer<TKalmoraDetailModuleForm> guard(AForm);
        TKCustomPage *shown = AForm->pgcDetails->ActivePage();
        ProbeChoices(AForm, AWhere, shown ? u'/' + shown->objectName() : QString());
        for (int i = 0; guard && i < AForm->pgcDetails->PageCount(); ++i) {
            TKCustomPage *page = AForm->pgcDetails->Pages(i);
            if (!page || page == shown || !page->TabVisible() || !page->isEnabled())
                continue;
            AForm->pgcDetails->SetActivePage(page);
            QCoreApplication::processEvents();
            const QString stage = u'/' + page->objectName();
            ProbeChoices(AForm, AWhere, stage);
            QStringList buttons;
            for (QPushButton *b : page->findChildren<QPushButton *>())
                if (b->isCheckable() && b->isVisible() && !b->objectName().isEmpty())
                    buttons << b->objectName();
            for (const QString &name : std::as_const(buttons)) {
                auto *b = guard ? page->findChild<QPushButton *>(name) : nullptr;
                if (!b || !b->isVisible() || !b->isEnabled())
                    continue;
                b->click();
                QCoreApplication::processEvents();
                ProbeChoices(AForm, AWhere, stage + u'/' + name);
            }
        }
        Res->Shown.clear();
    }

    // One action run: its first dialog probed, then every dialog cancelled.
    void Run(const QString &AName, const std::function<void()> &AExecute)
    {
        bool busy = false;
        QTimer answers;
        answers.setInterval(5);
        QObject::connect(&answers, &QTimer::timeout, [&] {
            if (busy)
                return;
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            {
                const TFlagScope probing(busy);
                Probe(modal, AName);
            }
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
        answers.start();
        try {
            AExecute();
        } catch (const std::exception &) {
        }
        WaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
        answers.stop();
        QCoreApplication::processEvents();
        Res->Shown.clear();
    }

    int WaitingForms()
    {
        return Server
            .Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE COALESCE(DELETED, 'N') <> 'Y' AND "
                                   "COALESCE(CONTACT_ID, 0) <= 0"))
            .toInt();
    }

    QStringList Probed, Walked, Unwalked;
    int Pairs = 0;
};

TEST_F(DependentPicks, AChoiceChangedToOneThatDoesNotOfferTheDependentValueClearsIt)
{
    const int waiting = WaitingForms();
    ASSERT_GT(waiting, 0) << "the demo's pending forms, which the form import opens on";
    int screens = 0, actions = 0;
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        TKind kind{};
        if (!KalmoraClerkWalk::Walked(c, kind))
            continue;
        const QString module = c->ModuleName();
        QPointer<TKCustomModuleForm> form = Open(c, kind);
        if (!form)
            continue;
        ++screens;
        Probe(form, module);
        QStringList names;
        for (TCustomAction *a : form->findChildren<TCustomAction *>())
            if (!a->objectName().isEmpty() && a->OnExecute && !names.contains(a->objectName()))
                names << a->objectName();
        for (const QString &name : std::as_const(names)) {
            SCOPED_TRACE(qPrintable(module + u'.' + name));
            if (!form || !Manager->ActiveModule() || Manager->ActiveModule()->Form() != form.data())
                form = Open(c, kind);
            auto *action = form ? form->findChild<TCustomAction *>(name) : nullptr;
            if (!action || LeavesTheScreen(action))
                continue;
            // A row action acts on the row the user clicked: the list holds the focus.
            if (auto *list = qobject_cast<TKalmoraListModuleForm *>(form.data()); list && list->grdList->isVisible()) {
                QApplication::setActiveWindow(list->window());
                list->grdList->setFocus();
            }
            action->Update();
            if (!action->Enabled())
                continue;
            ++actions;
            Run(module + u'.' + name, [action] { action->Execute(); });
        }
    }
    for (const RecordScreenCases::TRecordCase &r : RecordScreenCases::Cases) {
        TKCustomModuleClass found = nullptr;
        for (TKCustomModuleClass m : RegisteredModuleClasses())
            if (m->ModuleName() == QLatin1String(r.Module))
                found = m;
        const int record = Server.Scalar(QString::fromLatin1(r.OpenSql)).toInt();
        if (!found || record <= 0 || !Res->User()->Granted(found->ID(), KALMORA_PERMISSION_ACCESS, -1))
            continue;
        CloseScreens();
        TKalmoraDetailModuleForm *form =
            RecordScreenCases::ShowRecordScreen(*Manager, r.Module, r.IDContext, found, record);
        if (!form)
            continue;
        ++screens;
        ProbePages(form, QLatin1String(r.Module));
        if (form)
            form->DiscardChanges();
    }
    CloseScreens();
    std::printf("screens walked: %d, actions run: %d, windows probed: %d, dependent pick lists: %d\n", screens, actions,
                int(Probed.size()), Pairs);
    std::printf("walked: %s\n", qPrintable(Walked.join(QStringLiteral("; "))));
    std::printf("no parent lacking the value: %s\n", qPrintable(Unwalked.join(QStringLiteral("; "))));
    EXPECT_GT(Walked.size(), 0);
    // The walk cancels every dialog: the pending forms it opened stay waiting,
    // none filed under the episode of a client chosen on the way.
    EXPECT_EQ(WaitingForms(), waiting);
}

} // namespace DependentPicksEndToEndLocal
