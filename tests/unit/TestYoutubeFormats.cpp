// The format table: how its lines become format records, how the listing script turns what the downloader
// prints into that table, and the format task around both, with a stand-in downloader.

#include "KLTestEnvironment.h"

#include "Model/KLTask/YTDL/KLGetYoutubeFormatsTask.h"
#include "Model/KLTask/YTDL/KLYoutubeFormatDescription.h"
#include "Model/Preferences/KLDefaultPreferences.h"
#include "Utils/KLKinolarkUtils.h"
#include "Utils/KLObjectRepository.h"
#include "Utils/KLScriptInstance.h"

#include <QFile>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Formats = KLGetYoutubeFormatsTask::Formats;

// A table in the classic layout, padding included ("@ 50k"), as a YouTube video lists its formats.
const char *const classicTable =
    "[youtube] aqz-KE-bpKQ: Downloading webpage\n"
    "[youtube] aqz-KE-bpKQ: Downloading android player API JSON\n"
    "[info] Available formats for aqz-KE-bpKQ:\n"
    "format code\textension\tresolution note\n"
    "249\twebm\taudio only tiny   50k , opus @ 50k (48000Hz), 1.22MiB\n"
    "140\tm4a\taudio only tiny  129k , mp4a.40.2@129k (44100Hz), 3.01MiB\n"
    "160\tmp4\t256x144    144p  108k , avc1.4d400c, 30fps, video only, 2.51MiB\n"
    "137\tmp4\t1920x1080  1080p 4435k , avc1.640028, 30fps, video only, 101.32MiB\n"
    "22\tmp4\t1280x720   720p 1320k , avc1.64001F, 30fps, mp4a.40.2@192k (44100Hz)\n";

void expectFormat(const std::shared_ptr<KLYoutubeFormatDescription> &format, const char *itag,
                  const char *type, int32_t mode, QSizeF size, uint64_t fps, uint64_t abr) {
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->itag(), QString::fromUtf8(itag));
    EXPECT_EQ(format->type(), QString::fromUtf8(type));
    EXPECT_EQ(format->mode(), mode);
    EXPECT_EQ(format->size(), size);
    EXPECT_EQ(format->fps(), fps);
    EXPECT_EQ(format->abr(), abr);
}

} // namespace

TEST(YoutubeFormatParsing, ReadsEveryLineAfterTheHeadingInOrder) {
    const Formats classic =
        KLGetYoutubeFormatsTask::parseFormatsFromDescriptions(QString::fromUtf8(classicTable));
    ASSERT_EQ(classic.size(), 5);
    // A blank between the "@" and the rate is skipped.
    expectFormat(classic.at(0), "249", "webm", KLYoutubeFormatDescription::audioOnlyMode, QSizeF(0, 0), 0,
                 50);
    expectFormat(classic.at(1), "140", "m4a", KLYoutubeFormatDescription::audioOnlyMode, QSizeF(0, 0), 0,
                 129);
    expectFormat(classic.at(3), "137", "mp4", KLYoutubeFormatDescription::videoOnlyMode, QSizeF(1920, 1080),
                 30, 0);
    // Both streams: the size and rate count, the audio rate does not.
    expectFormat(classic.at(4), "22", "mp4", KLYoutubeFormatDescription::videoAndAudioMode, QSizeF(1280, 720),
                 30, 0);
}

TEST(YoutubeFormatParsing, MalformedAndHostileLinesAreSkippedOrReadAsZero) {
    const QString table = QStringLiteral(
        "format code\textension\tresolution note\n"
        "\n"
        "no tabs at all\n"
        "17\t3gp\n"                                  // two fields
        "\tmp4\t640x360 video only\n"                // no format code
        "a\tmp4\tunknown\n"                          // no size
        "b\tmp4\t1280\n"                             // no height
        "c\tmp4\t1280x720x3 fps video only\n"        // a third part; "fps" without digits
        "d\tmp4\t-5x-3 99999999999999999999999fps\n" // negative; a rate beyond any integer
        "e\tm4a\taudio only opus@k\n"                // "@" without digits
        "f\tm4a\taudio only mp4a@ 99999999999999999999999k\n"
        "g\tmp4\t\u0661\u0662x720 \u0663\u0660fps\n"   // digits of another script are no digits here
        "h\tmp4\t1e400x1e400 30fps\r\n"                // a number too large for a double, a stray CR
        "i\tmp4\t640x360\tand\tmore\tfields 60fps\n"); // fields after the third are ignored
    const Formats formats = KLGetYoutubeFormatsTask::parseFormatsFromDescriptions(table);
    ASSERT_EQ(formats.size(), 9);
    expectFormat(formats.at(0), "a", "mp4", KLYoutubeFormatDescription::videoAndAudioMode, QSizeF(0, 0), 0,
                 0);
    expectFormat(formats.at(1), "b", "mp4", KLYoutubeFormatDescription::videoAndAudioMode, QSizeF(1280, 0), 0,
                 0);
    expectFormat(formats.at(2), "c", "mp4", KLYoutubeFormatDescription::videoOnlyMode, QSizeF(1280, 720), 0,
                 0);
    expectFormat(formats.at(3), "d", "mp4", KLYoutubeFormatDescription::videoAndAudioMode, QSizeF(0, 0), 0,
                 0);
    expectFormat(formats.at(4), "e", "m4a", KLYoutubeFormatDescription::audioOnlyMode, QSizeF(0, 0), 0, 0);
    expectFormat(formats.at(5), "f", "m4a", KLYoutubeFormatDescription::audioOnlyMode, QSizeF(0, 0), 0, 0);
    expectFormat(formats.at(6), "g", "mp4", KLYoutubeFormatDescription::videoAndAudioMode, QSizeF(0, 720), 0,
                 0);
    expectFormat(formats.at(7), "h", "mp4", KLYoutubeFormatDescription::videoAndAudioMode, QSizeF(1, 1), 30,
                 0);
    expectFormat(formats.at(8), "i", "mp4", KLYoutubeFormatDescription::videoAndAudioMode, QSizeF(640, 360),
                 0, 0);
}

TEST(YoutubeFormatParsing, OutputWithoutFormatLinesGivesNothing) {
    for (const QString &output : {QString(), QStringLiteral("ERROR: Unsupported URL"),
                                  QStringLiteral("[youtube] x\nformat code\textension"),
                                  QStringLiteral("1\tmp4\t640x360 video only\n2\tm4a\taudio only @128k"),
                                  QStringLiteral(" format code\textension\n1\tmp4\t640x360")}) {
        EXPECT_TRUE(KLGetYoutubeFormatsTask::parseFormatsFromDescriptions(output).isEmpty())
            << output.toStdString();
    }
}

namespace {

// The format task with the real listing script and a stand-in downloader at the downloader's place: it
// records its arguments, each closed by a NUL byte, and prints what the test put into its "records" file.
class TestYoutubeFormatsTask : public ::testing::Test {
protected:
    void SetUp() override {
        KLObjectRepository::singleton()->removeAllObjects();
        m_folder = KLKinolarkUtils::getApplicationDataDirectory();
        KLTestEnvironment::writeScript(
            m_folder, QStringLiteral("ytdl"),
            QStringLiteral("cd \"$(dirname \"$0\")\"\n"
                           "printf '%s\\0' \"$@\" > arguments\n"
                           "while [ $# -gt 0 ]; do\n"
                           "  [ \"$1\" = --config-locations ] && cat \"$2\" > config\n"
                           "  shift\n"
                           "done\n"
                           "cat records 2>/dev/null\n"
                           "if [ -e hang ]; then exec sleep 600; fi\n"));
    }
    void TearDown() override {
        KLObjectRepository::singleton()->removeAllObjects();
        for (const char *name : {"ytdl", "arguments", "config", "records", "hang"}) {
            QFile::remove(m_folder + QLatin1Char('/') + QString::fromUtf8(name));
        }
    }

    void setRecords(const QByteArray &records) {
        KLTestEnvironment::writeFile(m_folder + QStringLiteral("/records"), records);
    }
    QStringList arguments() const {
        QStringList found =
            KLTestEnvironment::readFile(m_folder + QStringLiteral("/arguments")).split(QChar(u'\0'));
        found.removeLast(); // after the last NUL
        return found;
    }
    static std::shared_ptr<KLGetYoutubeFormatsTask>
    runToEnd(const QUrl &url, const std::shared_ptr<KLDefaultPreferences> &settings = nullptr) {
        auto task = std::make_shared<KLGetYoutubeFormatsTask>(url);
        task->setSettings(settings);
        task->start();
        EXPECT_TRUE(
            KLTestEnvironment::waitUntil([&task] { return task->finished(); }, std::chrono::seconds(30)));
        return task;
    }

    QString m_folder;
};

// Records as the downloader prints them for its template, best format first: code, extension, width,
// height, fps, video codec, audio codec, audio rate, total rate, sample rate, size, approximate size.
const char *const youtubeRecords =
    "\"22\"\t\"mp4\"\t1280\t720\t29.97\t\"avc1.64001F\"\t\"mp4a.40.2\"\t192.0\t1320."
    "5\t44100\t\"NA\"\t52428800\n"
    "\"137\"\t\"mp4\"\t1920\t1080\t30\t\"avc1.640028\"\t\"none\"\t\"NA\"\t4435.2\t\"NA\"\t106240000\t\"NA\"\n"
    "\"140\"\t\"m4a\"\t\"NA\"\t\"NA\"\t\"NA\"\t\"none\"\t\"mp4a.40.2\"\t129.478\t129."
    "478\t44100\t3156000\t\"NA\"\n"
    "\"sb0\"\t\"mhtml\"\t160\t90\t0.5\t\"none\"\t\"none\"\t\"NA\"\t\"NA\"\t\"NA\"\t\"NA\"\t\"NA\"\n"
    "\"249\"\t\"webm\"\t\"NA\"\t\"NA\"\t\"NA\"\t\"none\"\t\"opus\"\t\"NA\"\t50.2\t48000\t\"NA\"\t\"NA\"\n";

} // namespace

TEST_F(TestYoutubeFormatsTask, ListsTheDownloadersFormatsWorstFirst) {
    setRecords(youtubeRecords);
    const QUrl page(QStringLiteral("https://www.youtube.com/watch?v=aqz-KE-bpKQ&t=\"$HOME\"'1'"));
    const auto task = runToEnd(page);
    EXPECT_EQ(task->type(), KLTask::shortDownloadType);
    EXPECT_EQ(task->taskDescription(),
              QStringLiteral("Retrieving formats for %1...").arg(page.toString(QUrl::FullyEncoded)));
    ASSERT_EQ(task->error(), nullptr);
    const Formats formats = task->resultAs<Formats>();
    ASSERT_EQ(formats.size(), 4); // the storyboard holds no stream and is left out
    // An audio rate without one of its own comes from the total rate; fractions are rounded.
    expectFormat(formats.at(0), "249", "webm", KLYoutubeFormatDescription::audioOnlyMode, QSizeF(0, 0), 0,
                 50);
    expectFormat(formats.at(1), "140", "m4a", KLYoutubeFormatDescription::audioOnlyMode, QSizeF(0, 0), 0,
                 129);
    expectFormat(formats.at(2), "137", "mp4", KLYoutubeFormatDescription::videoOnlyMode, QSizeF(1920, 1080),
                 30, 0);
    expectFormat(formats.at(3), "22", "mp4", KLYoutubeFormatDescription::videoAndAudioMode, QSizeF(1280, 720),
                 30, 0);
    // The page address comes last, after "--", as one unchanged argument; no proxy is set.
    const QStringList given = arguments();
    ASSERT_GE(given.size(), 2);
    EXPECT_EQ(given.last(), page.toString(QUrl::FullyEncoded));
    EXPECT_EQ(given.at(given.size() - 2), QStringLiteral("--"));
    EXPECT_FALSE(given.contains(QStringLiteral("--proxy")));
    EXPECT_EQ(task->scriptInstance(), nullptr);
}

TEST_F(TestYoutubeFormatsTask, FieldsASiteFilledWithTableMarkupCannotBreakTheTable) {
    // JSON keeps tabs and newlines of a field escaped; the script must not let them, nor markers such as
    // "audio only" or "fps" inside a codec name, change what a row says.
    setRecords(
        "\"7\"\t\"mp4\"\t640\t360\t\"NA\"\t\"avc1\\tx video only\\n8\\tmp4\\t1x1\"\t\"30fps@1k\"\t\"NA\"\t"
        "\"NA\"\t\"NA\"\t\"NA\"\t\"NA\"\n"
        "\"9\\\"x\"\t\"mp4\"\t640\t360\t25\t\"avc1\"\t\"none\"\t\"NA\"\t\"NA\"\t\"NA\"\t\"NA\"\t\"NA\"\n"
        "\"10\"\t\"m4a\"\t\"NA\"\t\"NA\"\t\"NA\"\t\"none\"\t\"mp4a audio only\"\t64\t64\t\"NA\"\t\"NA\"\t"
        "\"NA\"\n"
        "not a record at all\n");
    const auto task = runToEnd(QUrl(QStringLiteral("https://www.youtube.com/watch?v=x")));
    ASSERT_EQ(task->error(), nullptr);
    const Formats formats = task->resultAs<Formats>();
    ASSERT_EQ(formats.size(), 2); // the code with a quote in it is no code to hand back
    expectFormat(formats.at(0), "10", "m4a", KLYoutubeFormatDescription::audioOnlyMode, QSizeF(0, 0), 0, 64);
    expectFormat(formats.at(1), "7", "mp4", KLYoutubeFormatDescription::videoAndAudioMode, QSizeF(640, 360),
                 0, 0);
}

TEST_F(TestYoutubeFormatsTask, TheStoredProxyReachesTheDownloader) {
    auto preferences = std::make_shared<KLDefaultPreferences>();
    preferences->setSaving(false);
    preferences->setUseProxy(true);
    preferences->setProxyProtocol(QStringLiteral("HTTP"));
    preferences->setProxyHost(QStringLiteral("127.0.0.1"));
    preferences->setProxyPort(QStringLiteral("3128"));
    preferences->setProxyUsername(QStringLiteral("me"));
    preferences->setProxyPassword(QStringLiteral("se cret"));
    setRecords(youtubeRecords);
    runToEnd(QUrl(QStringLiteral("https://www.youtube.com/watch?v=x")), preferences);
    // The proxy, login and all, comes in an option file; the command line names only the file.
    const QString given = arguments().join(QLatin1Char(' '));
    EXPECT_TRUE(given.contains(QStringLiteral("--config-locations"))) << given.toStdString();
    EXPECT_FALSE(given.contains(QStringLiteral("cret"))) << given.toStdString();
    EXPECT_EQ(KLTestEnvironment::readFile(m_folder + QStringLiteral("/config")),
              QStringLiteral("--proxy \"http://me:se%20cret@127.0.0.1:3128\"\n"));
}

TEST_F(TestYoutubeFormatsTask, NoFormatsIsErrorOne) {
    const QUrl page(QStringLiteral("https://www.youtube.com/watch?v=gone"));
    const auto task = runToEnd(page); // the downloader prints nothing, as when the video does not exist
    ASSERT_NE(task->error(), nullptr);
    EXPECT_EQ(task->error()->errorType(), KLError::downloadAnalysisType);
    EXPECT_EQ(
        task->error()->errorDescription(),
        QStringLiteral("Could not process formats from source URL: https://www.youtube.com/watch?v=gone"));
    EXPECT_FALSE(task->result().has_value());
}

TEST_F(TestYoutubeFormatsTask, TerminateStopsTheDownloaderAndEndsOnce) {
    KLTestEnvironment::writeFile(m_folder + QStringLiteral("/hang"), QByteArray());
    auto task =
        std::make_shared<KLGetYoutubeFormatsTask>(QUrl(QStringLiteral("https://www.youtube.com/watch?v=x")));
    task->start();
    ASSERT_TRUE(KLTestEnvironment::waitUntil([&task] { return task->scriptInstance() != nullptr; }));
    const pid_t group = task->scriptInstance()->processIdentifier();
    task->terminate();
    EXPECT_TRUE(task->finished());
    ASSERT_NE(task->error(), nullptr);
    EXPECT_EQ(task->error()->errorType(), KLError::terminatedType);
    EXPECT_TRUE(KLTestEnvironment::waitUntil([group] { return !KLTestEnvironment::processGroupAlive(group); },
                                             std::chrono::seconds(10)));
    EXPECT_TRUE(KLTestEnvironment::waitUntil([&task] { return task->scriptInstance() == nullptr; }));
    EXPECT_EQ(task->error()->errorType(), KLError::terminatedType); // the work routine did not replace it
}
