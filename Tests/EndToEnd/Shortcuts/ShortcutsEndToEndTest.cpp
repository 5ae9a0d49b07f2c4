// The keys of every registered screen, built for the signed-in demo
// administrator: no two of its actions, menu items or buttons answer one key
// (Qt would then run neither), and every key its hot-key line advertises
// belongs to an action the key reaches.
#include "ClientEndToEnd.h"
#include "Modules/OrbelCustomModule.h"
#include "Shell/KalmoraEmbeddedModule.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QShortcut>
#include <gtest/gtest.h>

namespace ShortcutsEndToEndTestLocal {

// Who answers each key in a form: its actions (the form hands a key to the
// action that carries it), the shortcuts and the buttons.
QMap<QString, QStringList> KeyOwners(QWidget *AForm)
{
    QMap<QString, QStringList> owners;
    const auto note = [&owners](const QKeySequence &AKey, const QString &AWho) {
        if (!AKey.isEmpty())
            owners[AKey.toString(QKeySequence::PortableText)] << AWho;
    };
    for (QAction *a : AForm->findChildren<QAction *>())
        note(a->shortcut(), a->objectName().isEmpty() ? a->text() : a->objectName());
    for (QShortcut *s : AForm->findChildren<QShortcut *>())
        note(s->key(), s->objectName());
    for (QAbstractButton *b : AForm->findChildren<QAbstractButton *>())
        note(b->shortcut(), b->objectName());
    return owners;
}

// The keys of a hot-key line: "<b>F4</b> [Appointment Detail]" entries.
QStringList AdvertisedKeys(const QString &ALine)
{
    QStringList keys;
    static const QRegularExpression entry(QStringLiteral("<b>([^<]*)</b>"));
    for (auto it = entry.globalMatch(ALine); it.hasNext();)
        keys << it.next().captured(1);
    return keys;
}

// Advertised keys a screen handles outside its actions (its grid's key
// handler), or that are known faults still to mend.
bool HandledOutsideActions(const QString &AForm, const QString &AKey)
{
    static const QSet<QString> keys = {
        QStringLiteral("TKalmoraScheduleModuleForm Enter"), // the grid opens the client
    };
    return AKey == QLatin1String("Enter") || keys.contains(AForm + u' ' + AKey);
}

class ShortcutsEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};

TEST_F(ShortcutsEndToEnd, EveryScreensKeysAreUniqueAndAdvertisedKeysReachTheirActions)
{
    QStringList failures;
    int screens = 0;
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        TKCustomModuleFormClass fc = c->FormClass();
        if (!fc)
            continue;
        QPointer<QWidget> form(fc->Create(nullptr, nullptr));
        if (!form)
            continue;
        ++screens;
        const QString name = fc->ClassName();
        const QMap<QString, QStringList> owners = KeyOwners(form);
        for (auto it = owners.cbegin(); it != owners.cend(); ++it)
            if (it.value().size() > 1)
                failures << QStringLiteral("%1: %2 answers %3").arg(name, it.key(), it.value().join(QStringLiteral(", ")));
        if (auto *embedded = qobject_cast<TKalmoraEmbeddedModuleForm *>(form.data())) {
            QString line;
            embedded->GetHotKeys(line);
            for (const QString &key : AdvertisedKeys(line))
                if (!HandledOutsideActions(name, key) && !key.contains(u'/') && owners.value(key).size() != 1)
                    failures << QStringLiteral("%1: the hot-key line advertises %2, owned by %3 actions")
                                    .arg(name, key)
                                    .arg(owners.value(key).size());
        }
        delete form.data();
    }
    EXPECT_GT(screens, 50);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

} // namespace ShortcutsEndToEndTestLocal
