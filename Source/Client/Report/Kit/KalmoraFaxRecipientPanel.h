// Whom a fax goes to and how it is filed: the recipient, name, fax number
// and comment, and the contact-log entry (category, responsible party,
// follow-up date, reminder, completed). The option screens show it on their
// "Printer" page when the built-in fax is chosen; the "Fax Settings" dialog
// of the classic report dialogs is built around it.
#pragma once

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TKComboBox;
class TKalmoraCustomFaxReport;

class TKalmoraFaxRecipientPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TKalmoraFaxRecipientPanel(QWidget *AParent = nullptr);

    QGroupBox *grpRecipientInfo = nullptr;
    QComboBox *cbxRecipient = nullptr;
    QLineEdit *edtRecipientName = nullptr;
    QLineEdit *edtFaxNumber = nullptr;
    QLabel *lblFaxNote = nullptr;
    QPlainTextEdit *memComment = nullptr;
    QCheckBox *chkAddToContactLog = nullptr;
    QGroupBox *grpContactLog = nullptr;
    TKComboBox *cbxCategory = nullptr;
    TKComboBox *cbxResponsibleParty = nullptr;
    QDateEdit *edtFollowupDate = nullptr;
    QCheckBox *chkCreateReminder = nullptr;
    QCheckBox *chkCompleted = nullptr;

    // The recipients as "name=fax" lines; AExtraItem adds the last item with
    // an empty value that stands for someone not in the list.
    void SetRecipients(const QStringList &ALines, bool AExtraItem);
    // The value of a recipient item (its fax number), "" for the extra item.
    QString RecipientValue(int AIndex) const;
    int RecipientCount() const;
    // Choosing a recipient: the name part (after a first ":" when there is
    // one), at most 256 characters, and the digits of the fax number.
    void ChooseRecipient(int AIndex);
    // The contact-log part is shown only for a contact; the check box
    // switches the group on and off.
    void ShowContactLog(bool AVisible, bool AChecked);
    bool ContactLogEnabled() const;
    // Category and responsible-party lists as "name=value" lines.
    void SetCategories(const QStringList &ALines, int ASelected);
    void SetResponsibleParties(const QStringList &ALines, int ASelected);
    int CategoryID() const;
    int ResponsiblePartyID() const;

    // From and to the fax job (recipient index, name, number, comment and the
    // contact-log choices).
    void LoadFrom(const TKalmoraCustomFaxReport &AJob);
    void SaveTo(TKalmoraCustomFaxReport &AJob) const;

    // Any edit that can change whether the panel is complete.
    std::function<void()> OnChange;

    static constexpr int MaxNameLength = 256;

private:
    void Changed();
};
