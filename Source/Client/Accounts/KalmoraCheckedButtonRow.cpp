/*
 * Appends OK and Cancel to a dialog's button row and makes OK run the given callback in place of
 * its standard handler, leaving it to the callback to close the dialog.
 */
#include "Accounts/KalmoraCheckedButtonRow.h"

#include "Shell/KalmoraDialogParts.h"

#include <QHBoxLayout>
#include <QPushButton>

TKalmoraDialogButtons AddCheckedButtonRow(TKalmoraDialogForm &AForm, QBoxLayout *ARoot, QHBoxLayout *ARow,
                                          const std::function<void()> &AOnOK)
{
    ARow->addStretch();
    ARoot->addLayout(ARow);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(&AForm, ARow, QMargins(0, 0, 10, 0));
    // Drops everything connected to the button's signals so far, so it has to come before the
    // connect below.
    buttons.OK->disconnect();
    QObject::connect(buttons.OK, &QPushButton::clicked, &AForm, AOnOK);
    return buttons;
}
