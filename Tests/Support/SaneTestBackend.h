// SANE's own test backend as the only scanner a test program sees.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSize>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sane/sane.h>

// SANE reads its configuration from SANE_CONFIG_DIR: the test backend alone,
// with ADevices devices that hand a page out in small parts. SANE keeps the
// folder it found first for the whole process, so there is one folder whose
// files each use writes again.
class TSaneTestBackend
{
public:
    explicit TSaneTestBackend(int ADevices)
    {
        KeepBackendLoaded();
        Write(QStringLiteral("dll.conf"), ADevices > 0 ? "test\n" : "");
        Write(QStringLiteral("test.conf"), QByteArray("number_of_devices ") + QByteArray::number(qMax(1, ADevices))
                                               + "\nread-limit true\nread-limit-size 2048\n");
    }
    // The frame size the first test device scans, as SANE itself reports it.
    static QSize FrameSize()
    {
        SANE_Int version = 0;
        sane_init(&version, nullptr);
        SANE_Handle handle = nullptr;
        SANE_Parameters p{};
        if (sane_open("test:0", &handle) == SANE_STATUS_GOOD) {
            sane_get_parameters(handle, &p);
            sane_close(handle);
        }
        sane_exit();
        return QSize(p.pixels_per_line, p.lines);
    }

private:
    static QTemporaryDir &Folder()
    {
        static QTemporaryDir folder;
        qputenv("SANE_CONFIG_DIR", folder.path().toLocal8Bit());
        return folder;
    }
    static void Write(const QString &AName, const QByteArray &AText)
    {
        QFile f(Folder().filePath(AName));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(f.write(AText), AText.size());
    }
    // The backend now and then leaves a 64 KiB block behind at exit, and
    // sane_exit() unloads it: the leak check then sees a block from a module
    // that is gone and cannot tell it from one of ours. Kept loaded, the block
    // is named by its module, which the sanitizer run's suppressions let pass.
    static void KeepBackendLoaded()
    {
        static const bool kept = [] {
            Dl_info info{};
            if (!dladdr(reinterpret_cast<void *>(&sane_init), &info) || !info.dli_fname)
                return false;
            const QString module = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(QStringLiteral("sane/libsane-test.so.1"));
            return dlopen(QFile::encodeName(module).constData(), RTLD_LAZY | RTLD_NODELETE) != nullptr;
        }();
        EXPECT_TRUE(kept) << "SANE's test backend could not be loaded";
    }
};
