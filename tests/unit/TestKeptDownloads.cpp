// What is kept of downloads across runs: one private folder per video with a record that holds no
// password, and the sweep at start that takes away what is too old or not ours.
#include "Utils/KLKeptDownloads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

mode_t permissionsOf(const QString &path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & 0777) : 0;
}

void write(const QString &path, const QByteArray &contents) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

} // namespace

TEST(KeptDownloads, AFolderPerVideoPrivateToItsOwnerWithARecordWithoutThePassword) {
    QTemporaryDir root;
    KLKeptDownloads kept(root.filePath(s("kept")));
    const QUrl address(s("http://me:secret@127.0.0.1:8000/watch?v=1"));
    const QString folder = kept.hold(address, s("/videos/Clip.mp4"), KLKeptDownloads::downloadingStage);
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(permissionsOf(kept.root()), 0700u);
    EXPECT_EQ(permissionsOf(folder), 0700u);
    const QString record = QDir(folder).filePath(KLKeptDownloads::recordName);
    EXPECT_EQ(permissionsOf(record), 0600u);
    QFile stored(record);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_FALSE(stored.readAll().contains("secret"));

    write(QDir(folder).filePath(s("download.part")), QByteArray(1000, 'x'));
    kept.hold(address, s("/videos/Clip.mp4"), KLKeptDownloads::downloadedStage);
    const auto read = kept.record(address);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->address, QUrl(s("http://me@127.0.0.1:8000/watch?v=1")));
    EXPECT_EQ(read->destination, s("/videos/Clip.mp4"));
    EXPECT_EQ(read->stage, KLKeptDownloads::downloadedStage);
    EXPECT_EQ(kept.keptBytes(address), 1000);

    EXPECT_TRUE(read->fromThisRun);
    // One run at a time in a folder.
    EXPECT_TRUE(kept.claim(address));
    EXPECT_FALSE(kept.claim(address));

    // Once placed, only the record stays, naming the placed file.
    kept.markPlaced(address, s("/videos/Clip (1).mp4"));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{KLKeptDownloads::recordName});
    EXPECT_EQ(kept.record(address)->stage, KLKeptDownloads::placedStage);
    EXPECT_EQ(kept.record(address)->destination, s("/videos/Clip (1).mp4"));
    EXPECT_EQ(kept.keptBytes(address), 0);
}

TEST(KeptDownloads, TheSweepTakesWhatIsTooOldOrHasNoRecordAndLeavesTheRest) {
    QTemporaryDir root;
    KLKeptDownloads kept(root.path());
    const auto recordDated = [](int daysAgo) {
        const QJsonObject object{
            {s("address"), s("http://127.0.0.1/v")},
            {s("destination"), s("/videos/v.mp4")},
            {s("stage"), KLKeptDownloads::downloadingStage},
            {s("updated"), QDateTime::currentDateTimeUtc().addDays(-daysAgo).toString(Qt::ISODate)}};
        return QJsonDocument(object).toJson();
    };
    const struct {
        const char *name;
        QByteArray record; // empty: none
        bool stays;
    } cases[] = {
        {"fresh", recordDated(0), true},
        {"six days old", recordDated(6), true},
        {"eight days old", recordDated(8), false},
        {"no record", QByteArray(), false},
        {"damaged record", "{\"address\": ", false},
        {"record without a date", "{\"address\": \"http://127.0.0.1/v\", \"stage\": \"downloading\"}", false},
    };
    for (const auto &row : cases) {
        const QString folder = root.filePath(s(row.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        write(QDir(folder).filePath(s("download.part")), "partial");
        if (!row.record.isEmpty()) {
            write(QDir(folder).filePath(KLKeptDownloads::recordName), row.record);
        }
    }
    kept.sweep();
    for (const auto &row : cases) {
        EXPECT_EQ(QFileInfo::exists(root.filePath(s(row.name))), row.stays) << row.name;
    }
    kept.sweep(1); // a shorter limit the user chose
    EXPECT_FALSE(QFileInfo::exists(root.filePath(s("six days old"))));
    EXPECT_TRUE(QFileInfo::exists(root.filePath(s("fresh"))));
}
