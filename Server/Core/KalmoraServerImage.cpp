#include "Core/KalmoraServerImage.h"

#include "Core/KalmoraServerDB.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>

#include <cstring>
#include <mutex>
#include <sqlite3.h>

namespace KalmoraServerImage {

namespace {

// Long enough for the servers of a test program's run of cases, short enough
// that a demo reminder due ten minutes after the start is still ahead.
constexpr qint64 FreshSeconds = 120;

struct TImage
{
    QDateTime BuiltAt;
    QByteArray Bytes;
};

struct TImages
{
    std::mutex Lock;
    QHash<QString, TImage> ByKey;
};

TImages &Images()
{
    static TImages images;
    return images;
}

bool Fresh(const QDateTime &ABuiltAt, const QDateTime &ANow)
{
    const qint64 age = ABuiltAt.secsTo(ANow);
    return ABuiltAt.date() == ANow.date() && age >= 0 && age <= FreshSeconds;
}

} // namespace

bool Restore(QSqlDatabase &db, const QString &AKey)
{
    sqlite3 *handle = SQLiteHandle(db);
    if (!handle)
        return false;
    TImages &images = Images();
    std::lock_guard g(images.Lock);
    const auto it = images.ByKey.constFind(AKey);
    if (it == images.ByKey.cend() || !Fresh(it->BuiltAt, QDateTime::currentDateTime()))
        return false;
    const sqlite3_int64 size = it->Bytes.size();
    auto *copy = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(size)));
    if (!copy)
        return false;
    std::memcpy(copy, it->Bytes.constData(), size_t(size));
    // SQLite owns the copy from here on, also when it refuses it.
    return sqlite3_deserialize(handle, "main", copy, size, size,
                               SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) == SQLITE_OK;
}

void Keep(QSqlDatabase &db, const QString &AKey, const QDateTime &ABuiltAt)
{
    if (!Fresh(ABuiltAt, QDateTime::currentDateTime()))
        return;
    sqlite3 *handle = SQLiteHandle(db);
    if (!handle)
        return;
    sqlite3_int64 size = 0;
    unsigned char *bytes = sqlite3_serialize(handle, "main", &size, 0);
    if (!bytes)
        return;
    TImage image{ABuiltAt, QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size))};
    sqlite3_free(bytes);
    TImages &images = Images();
    std::lock_guard g(images.Lock);
    images.ByKey.insert(AKey, std::move(image));
}

} // namespace KalmoraServerImage
