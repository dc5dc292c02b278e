// The downloader tasks against small fake scripts that print what the real scripts print.
#include "KLRecordingTaskListener.h"
#include "KLTestEnvironment.h"

#include "Model/KLTask/Basic/KLVideoProperties.h"
#include "Model/KLTask/YTDL/KLDownloadGrowth.h"
#include "Model/KLTask/YTDL/KLYTDLDownloadTask.h"
#include "Model/KLTask/YTDL/KLYTDLGetLinksFromURLTask.h"
#include "Model/KLTask/YTDL/KLYTDLGetVideoPropertiesTask.h"
#include "Model/KLTask/YTDL/KLYTDLLinkDescription.h"
#include "Model/Preferences/KLDefaultPreferences.h"
#include "Utils/KLKinolarkUtils.h"
#include "Utils/KLObjectRepository.h"
#include "Utils/KLResources.h"
#include "Utils/KLScratchFolder.h"
#include "Utils/KLScriptInstance.h"
#include "Utils/KLScriptManager.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

// What ytdl_download.sh prints for a download whose size is first estimated, then known, that is merged by
// ffmpeg and closed: the first size is the one kept (without its "~"), a word after "ETA" leaves the time
// to go alone, and only the closing line completes the download.
const QString downloadOutput = QStringLiteral(R"([download]   0.0% of ~10.00MiB at Unknown speed ETA Unknown
[download]  12.5% of ~10.00MiB at   1.20MiB/s ETA 00:07
[download]  42.5% of 12.00MiB at   1.20MiB/s ETA 01:23:45
[download] 100.0% of 12.00MiB at   2.00MiB/s ETA 00:00
[ffmpeg] Merger
[download] 100% of 12.00MiB in 00:08
)");

class YTDLTasks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_resources.isValid());
        KLResources::setResourcesDirectory(m_resources.path());
        KLObjectRepository::singleton()->removeAllObjects();
    }
    void TearDown() override {
        KLResources::setResourcesDirectory(QString());
        KLObjectRepository::singleton()->removeAllObjects();
    }

    QString file(const QString &name) const { return QDir(m_resources.path()).filePath(name); }
    QString quoted(const QString &name) const { return KLScriptManager::quoteArgument(file(name)); }

    // A fake script that records its arguments one per line in "<name>.arguments", then runs the body.
    void writeFakeScript(const QString &name, const QString &body) {
        KLTestEnvironment::writeScript(m_resources.path(), name + QStringLiteral(".sh"),
                                       QStringLiteral("printf '%s\\n' \"$@\" > ") +
                                           quoted(name + QStringLiteral(".arguments")) + QLatin1Char('\n') +
                                           body);
    }
    // A fake script that prints the text as it is, then runs the rest of the body.
    void writePrintingScript(const QString &name, const QString &output, const QString &rest = QString()) {
        KLTestEnvironment::writeFile(file(name + QStringLiteral(".output")), output.toUtf8());
        writeFakeScript(name,
                        QStringLiteral("cat %1\n%2").arg(quoted(name + QStringLiteral(".output")), rest));
    }
    QStringList argumentsOf(const QString &name) const {
        QString text = KLTestEnvironment::readFile(file(name + QStringLiteral(".arguments")));
        text.chop(1);
        return text.split(QLatin1Char('\n'));
    }

    // Runs the task until it has told its listener that it ended.
    static void run(const std::shared_ptr<KLTask> &task, KLRecordingTaskListener &listener) {
        listener.follow(task.get());
        task->start();
        ASSERT_TRUE(KLTestEnvironment::waitUntil(
            [&task, &listener] {
                return task->finished() && listener.count(QStringLiteral("completed")) +
                                                   listener.count(QStringLiteral("terminated")) >
                                               0;
            },
            30s));
    }

    static std::shared_ptr<KLYTDLDownloadTask> download(const QString &target) {
        return std::make_shared<KLYTDLDownloadTask>(QUrl(QStringLiteral("https://example.org/watch?v=1")),
                                                    target, false, QUrl());
    }

    // Waits until the task's script has started, and returns its process group.
    static pid_t scriptGroup(const KLScriptTask &task) {
        pid_t group = -1;
        KLTestEnvironment::waitUntil([&task, &group] {
            const std::shared_ptr<KLScriptInstance> instance = task.scriptInstance();
            group = instance ? instance->processIdentifier() : -1;
            return group > 0;
        });
        return group;
    }

    QTemporaryDir m_resources;
};

TEST_F(YTDLTasks, DownloadFollowsProgressLinesAndCompletesOnTheClosingLine) {
    writePrintingScript(QStringLiteral("ytdl_download"), downloadOutput);
    const QString target = file(QStringLiteral("download"));
    auto task = download(target);
    KLRecordingTaskListener listener;
    run(task, listener);

    EXPECT_EQ(task->error(), nullptr);
    EXPECT_EQ(task->resultAs<QString>(), target);
    EXPECT_EQ(task->downloadSize(), QStringLiteral("10.00MiB"));
    EXPECT_EQ(listener.completionFactors(), (QList<double>{0.0, 0.0, 0.125, 0.425, 1.0, -1.0, 1.0, 1.0}));
    QStringList etas;
    for (const QString &call : listener.calls()) {
        if (call.startsWith(QStringLiteral("eta"))) {
            etas.append(call);
        }
    }
    EXPECT_EQ(etas, (QStringList{QStringLiteral("eta ''"), QStringLiteral("eta '00:07'"),
                                 QStringLiteral("eta '01:23:45'"), QStringLiteral("eta '00:00'")}));
    EXPECT_EQ(listener.descriptions(), QStringList{QStringLiteral("Downloading...")});
    EXPECT_EQ(listener.count(QStringLiteral("completed")), 1);
    EXPECT_EQ(task->type(), KLTask::longDownloadType);
}

TEST_F(YTDLTasks, DownloadIgnoresLinesThatAreNoProgress) {
    // Only "[download]" lines count; a progress line without "%" keeps the progress, one without " of "
    // leaves the size to a later line, and the last progress line at 100% does not complete anything.
    writePrintingScript(QStringLiteral("ytdl_download"),
                        QStringLiteral(R"([generic] page: ETA 09:09 77% of 9GiB in 00:01
WARNING: 100% of 5MiB in 00:01
[download] Destination: /tmp/x/download
[download]    1.23MiB at  300.00KiB/s (00:05)
[download] 25.0% at 1.00MiB/s ETA 00:30
[download] no percentage of 3.00MiB here ETA 00:20
[download] 100.0% of 8.00MiB at   2.00MiB/s ETA 00:00
)"));
    auto task = download(file(QStringLiteral("download")));
    task->setDownloadDescription(QStringLiteral("Downloading video..."));
    KLRecordingTaskListener listener;
    run(task, listener);

    ASSERT_NE(task->error(), nullptr);
    EXPECT_EQ(task->error()->errorType(), KLError::downloadType);
    EXPECT_EQ(task->error()->errorDescription(),
              QStringLiteral("Download failed for URL: https://example.org/watch?v=1"));
    EXPECT_EQ(task->resultAs<QString>(), file(QStringLiteral("download.part")));
    EXPECT_EQ(task->downloadSize(), QStringLiteral("3.00MiB"));
    EXPECT_EQ(listener.completionFactors(), (QList<double>{0.0, 0.25, 1.0, 1.0}));
    EXPECT_EQ(listener.descriptions(), QStringList{QStringLiteral("Downloading video...")});
    EXPECT_EQ(listener.count(QStringLiteral("completed")), 1);
}

TEST_F(YTDLTasks, DownloadWithoutAClosingLineFails) {
    for (const QString &output : {QString(), QStringLiteral("[download] Destination: download\n")}) {
        writePrintingScript(QStringLiteral("ytdl_download"), output);
        auto task = download(file(QStringLiteral("download")));
        KLRecordingTaskListener listener;
        run(task, listener);
        ASSERT_NE(task->error(), nullptr);
        EXPECT_EQ(task->error()->errorType(), KLError::downloadType);
        EXPECT_FALSE(task->downloadSize().has_value());
    }
}

TEST_F(YTDLTasks, DownloadHandsItsSettingsAndThePreferencesToTheScript) {
    // The proxy's file as the script sees it: its permission bits, then its contents.
    writePrintingScript(QStringLiteral("ytdl_download"), downloadOutput,
                        QStringLiteral("[ -z \"$8\" ] || { stat -c %a -- \"$8\"; cat -- \"$8\"; } > ") +
                            quoted(QStringLiteral("proxy.seen")));
    const QString target = file(QStringLiteral("a \"b\" $c"));

    // Without registered preferences the provider, the proxy and the cookies are empty, as is a missing
    // referer.
    KLRecordingTaskListener plainListener;
    run(download(target), plainListener);
    EXPECT_EQ(argumentsOf(QStringLiteral("ytdl_download")),
              (QStringList{KLKinolarkUtils::getYTDLPath(), QStringLiteral("https://example.org/watch?v=1"),
                           target, KLResources::ffmpegPath(), QStringLiteral("best"), QStringLiteral("no"),
                           QString(), QString(), QString(), QString(), QString()}));

    auto preferences = std::make_shared<KLDefaultPreferences>();
    preferences->setProvider(QStringLiteral("Comcast_SSO"));
    preferences->setUseProxy(true);
    preferences->setProxyHost(QStringLiteral("proxy.example"));
    preferences->setProxyPort(QStringLiteral("1080"));
    preferences->setProxyUsername(QStringLiteral("me"));
    preferences->setProxyPassword(QStringLiteral("p@ss\"w"));
    auto task = std::make_shared<KLYTDLDownloadTask>(QUrl(QStringLiteral("https://example.org/a b")), target,
                                                     true, QUrl(QStringLiteral("https://example.org/page")));
    task->setSettings(preferences);
    task->setFormat(QStringLiteral("137"));
    task->setInformationFile(KLYTDLInformationFile(file(QStringLiteral("video.info.json")), nullptr));
    KLRecordingTaskListener listener;
    run(task, listener);
    const QStringList arguments = argumentsOf(QStringLiteral("ytdl_download"));
    EXPECT_EQ(arguments.mid(1),
              (QStringList{QStringLiteral("https://example.org/a%20b"), target, KLResources::ffmpegPath(),
                           QStringLiteral("137"), QStringLiteral("yes"), QStringLiteral("Comcast_SSO"),
                           arguments.at(7), QStringLiteral("https://example.org/page"),
                           file(QStringLiteral("video.info.json")), QString()}));
    // The login reaches the script in a file of the user's alone, never as an argument, and the file goes
    // with the download.
    for (const QString &secret : {QStringLiteral("p@ss"), QStringLiteral("p%40ss")}) {
        EXPECT_FALSE(arguments.join(QLatin1Char(' ')).contains(secret));
    }
    EXPECT_EQ(KLTestEnvironment::readFile(file(QStringLiteral("proxy.seen"))),
              QStringLiteral("600\n--proxy \"socks5://me:p%40ss%22w@proxy.example:1080\"\n"));
    // The task's work lets the file go as it returns, just after it has told its end.
    EXPECT_TRUE(KLTestEnvironment::waitUntil([&arguments] { return !QFileInfo::exists(arguments.at(7)); },
                                             std::chrono::seconds(5)));
}

TEST_F(YTDLTasks, TerminatedDownloadReportsOnlyTheTermination) {
    writePrintingScript(QStringLiteral("ytdl_download"),
                        QStringLiteral("[download]   5.0% of 10.00MiB at   1.00MiB/s ETA 00:09\n"),
                        QStringLiteral("sleep 30\necho '[download] 100% of 10.00MiB in 00:10'\n"));
    auto task = download(file(QStringLiteral("download")));
    KLRecordingTaskListener listener;
    listener.follow(task.get());
    task->start();
    const pid_t group = scriptGroup(*task);
    ASSERT_GT(group, 0);
    ASSERT_TRUE(KLTestEnvironment::waitUntil([&task] { return task->completionFactor() == 0.05; }));
    task->terminate();
    task->wait();

    ASSERT_NE(task->error(), nullptr);
    EXPECT_EQ(task->error()->errorType(), KLError::terminatedType);
    EXPECT_TRUE(
        KLTestEnvironment::waitUntil([group] { return !KLTestEnvironment::processGroupAlive(group); }));
    // The work routine sees the output end after the termination and must stay silent.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(listener.count(QStringLiteral("terminated")), 1);
    EXPECT_EQ(listener.count(QStringLiteral("completed")), 0);
    EXPECT_EQ(task->error()->errorType(), KLError::terminatedType);
}

TEST_F(YTDLTasks, DownloadTerminatedBeforeItRunsStartsNoScript) {
    writePrintingScript(QStringLiteral("ytdl_download"), downloadOutput);
    auto task = download(file(QStringLiteral("download")));
    task->terminate();
    task->start();
    task->wait();
    ASSERT_NE(task->error(), nullptr);
    EXPECT_EQ(task->error()->errorType(), KLError::terminatedType);
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("ytdl_download.arguments"))));
}

TEST_F(YTDLTasks, LinksAreTheValidPageURLsInOutputOrder) {
    // The listing writes an information file into the folder it is given; one named outside it is ignored.
    writeFakeScript(QStringLiteral("ytdl_json_information"), QStringLiteral(R"(echo '{}' > "$5/1.info.json"
cat <<EOF
{"title": "First", "webpage_url": "https://example.org/1", "information": "$5/1.info.json"}
{"title": "Broken", "webpage_url": "https://example.org/2"
{"webpage_url": "https://example.org/3#kinolark-item=2"}
{"title": "Empty", "webpage_url": ""}
{"title": "Missing"}
{"title": "Not a URL", "webpage_url": "no scheme here"}
["https://example.org/4"]
{"title": "Ünïcode \"quoted\"", "webpage_url": "https://example.org/5", "information": "$5/../1.info.json"}

EOF
)"));
    auto task = std::make_shared<KLYTDLGetLinksFromURLTask>(QUrl(QStringLiteral("https://example.org/list")));
    KLRecordingTaskListener listener;
    run(task, listener);

    ASSERT_EQ(task->error(), nullptr);
    const auto links = task->resultAs<KLYTDLGetLinksFromURLTask::Links>();
    ASSERT_EQ(links.size(), 3);
    EXPECT_EQ(links.at(0)->link(), QUrl(QStringLiteral("https://example.org/1")));
    EXPECT_EQ(links.at(0)->title(), QStringLiteral("First"));
    EXPECT_EQ(links.at(1)->link().fragment(), QStringLiteral("kinolark-item=2"));
    EXPECT_FALSE(links.at(1)->title().has_value());
    EXPECT_EQ(links.at(2)->title(), QStringLiteral("Ünïcode \"quoted\""));
    EXPECT_EQ(listener.descriptions(), QStringList{QStringLiteral("Analyzing https://example.org/list...")});
    const QStringList arguments = argumentsOf(QStringLiteral("ytdl_json_information"));
    EXPECT_EQ(arguments.mid(0, 4),
              (QStringList{KLKinolarkUtils::getYTDLPath(), QStringLiteral("https://example.org/list"),
                           QString(), QString()}));
    EXPECT_EQ(task->type(), KLTask::shortDownloadType);

    // The information file stays while a description holds it, and its folder goes with the last one.
    const QString information = links.at(0)->informationFile().path();
    EXPECT_EQ(information, QDir(arguments.at(4)).filePath(QStringLiteral("1.info.json")));
    EXPECT_TRUE(QFileInfo(information).isFile());
    EXPECT_TRUE(links.at(2)->informationFile().isEmpty());
    task.reset();
    EXPECT_TRUE(QFileInfo(information).isFile());
    links.at(0)->setInformationFile({});
    EXPECT_FALSE(QFileInfo::exists(arguments.at(4)));
}

TEST_F(YTDLTasks, PageWithoutVideosFailsWithTheAnalysisError) {
    for (const QString &output : {QStringLiteral(" \n\n  \n"), QStringLiteral("ERROR: Unsupported URL\n")}) {
        writePrintingScript(QStringLiteral("ytdl_json_information"), output);
        auto task =
            std::make_shared<KLYTDLGetLinksFromURLTask>(QUrl(QStringLiteral("https://example.org/x")));
        KLRecordingTaskListener listener;
        run(task, listener);
        ASSERT_NE(task->error(), nullptr);
        EXPECT_EQ(task->error()->errorType(), KLError::downloadAnalysisType);
        EXPECT_EQ(task->error()->errorDescription(),
                  QStringLiteral("Could not get target link from source URL: https://example.org/x"));
    }
}

// The properties task with a download that writes the information file and a partial file, then waits.
class YTDLVideoProperties : public YTDLTasks {
protected:
    // Like the downloader, it writes the information file before any media arrives.
    void writeDownload(const QString &information, const QString &progress) {
        KLTestEnvironment::writeFile(file(QStringLiteral("information.json")), information.toUtf8());
        KLTestEnvironment::writeFile(file(QStringLiteral("progress.txt")), progress.toUtf8());
        writeFakeScript(
            QStringLiteral("ytdl_download"),
            QStringLiteral(
                "cp %1 \"$3.info.json\"\nhead -c 300000 /dev/zero > \"$3.part\"\ncat %2\nsleep 30\n")
                .arg(quoted(QStringLiteral("information.json")), quoted(QStringLiteral("progress.txt"))));
    }
    // A thumbnail script that makes a picture of any file with contents, or never one.
    void writeThumbnailer(bool makesPicture) {
        QImage picture(32, 18, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(file(QStringLiteral("picture.png")));
        writeFakeScript(
            QStringLiteral("ffmpeg_thumbnail"),
            makesPicture
                ? QStringLiteral("[ -s \"$1\" ] && cp %1 \"$2\"\n").arg(quoted(QStringLiteral("picture.png")))
                : QStringLiteral("exit 1\n"));
    }
    // A properties script that measures any file as a 3-second 720p h264 + aac video.
    // Asked for a thumbnail too, it has the thumbnail script make it, as the real one does.
    void writeMeasuringScript() {
        writePrintingScript(
            QStringLiteral("get_local_video_properties"),
            QStringLiteral("00:00:03.00\nmp4\nVideo\n1280x720\nh264\n25\nAudio\naac\n44100\nstereo\n"),
            QStringLiteral("[ -z \"${3:-}\" ] || bash \"${0%/*}/ffmpeg_thumbnail.sh\" \"$1\" \"$3\"\n"));
    }
    static std::shared_ptr<KLYTDLGetVideoPropertiesTask> propertiesTask() {
        return std::make_shared<KLYTDLGetVideoPropertiesTask>(QUrl(QStringLiteral("https://example.org/v")));
    }
    static int temporaryFolders() {
        return static_cast<int>(
            QDir(KLKinolarkUtils::getScratchDirectory()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    }
};

TEST_F(YTDLVideoProperties, TooMuchWithoutAPictureGivesAnUndeterminateRecord) {
    writeDownload(QStringLiteral(R"({"fulltitle": "Full title", "title": ""})"),
                  QStringLiteral("[download]  30.0% of 4.00MiB at   1.00MiB/s ETA 00:03\n"));
    writeThumbnailer(false);
    const int foldersBefore = temporaryFolders();
    auto task = propertiesTask();
    task->setReferer(QUrl(QStringLiteral("https://example.org/page")));
    task->setKeepsDownload(true);
    KLRecordingTaskListener listener;
    run(task, listener);

    EXPECT_EQ(task->error(), nullptr);
    const auto properties = task->resultAs<std::shared_ptr<KLVideoProperties>>();
    ASSERT_NE(properties, nullptr);
    EXPECT_TRUE(properties->undeterminate());
    EXPECT_EQ(properties->container(), QStringLiteral("mp4"));
    EXPECT_EQ(properties->containerMode(), KLVideoProperties::videoAndAudioMode);
    EXPECT_EQ(properties->title(), QStringLiteral("Full title"));
    EXPECT_TRUE(properties->videoCodec().isEmpty());
    EXPECT_EQ(listener.descriptions(),
              QStringList{QStringLiteral("Retrieving information for: https://example.org/v...")});
    EXPECT_EQ(task->type(), KLTask::shortProcessingType);

    // The download was stopped, and was asked for the video only, with the referer.
    ASSERT_NE(task->downloadTask(), nullptr);
    EXPECT_EQ(task->downloadTask()->error()->errorType(), KLError::terminatedType);
    const QStringList arguments = argumentsOf(QStringLiteral("ytdl_download"));
    ASSERT_EQ(arguments.size(), 11);
    EXPECT_EQ(QFileInfo(arguments.at(2)).fileName(), QStringLiteral("download"));
    EXPECT_EQ(arguments.at(5), QStringLiteral("no"));
    EXPECT_EQ(arguments.at(8), QStringLiteral("https://example.org/page"));

    // What was fetched is kept for the real download, and goes with whoever holds it last.
    EXPECT_EQ(temporaryFolders(), foldersBefore + 1);
    {
        const auto partial = task->takePartialDownload();
        ASSERT_NE(partial.folder, nullptr);
        EXPECT_FALSE(partial.complete);
        EXPECT_TRUE(QFileInfo(partial.folder->filePath(QStringLiteral("download.part"))).isFile());
        EXPECT_EQ(task->takePartialDownload().folder, nullptr);
    }
    EXPECT_EQ(temporaryFolders(), foldersBefore);
}

TEST_F(YTDLVideoProperties, DecodablePictureGivesTheMeasuredRecordWithTitleAndSize) {
    writeDownload(QStringLiteral(R"({"title": "Clip title", "fulltitle": "Other"})"),
                  QStringLiteral("[download]   1.0% of ~1.50MiB at   1.00MiB/s ETA 00:01\n"));
    writeThumbnailer(true);
    writeMeasuringScript();
    auto task = propertiesTask();
    KLRecordingTaskListener listener;
    run(task, listener);

    const auto properties = task->resultAs<std::shared_ptr<KLVideoProperties>>();
    ASSERT_NE(properties, nullptr);
    EXPECT_FALSE(properties->undeterminate());
    EXPECT_EQ(properties->title(), QStringLiteral("Clip title"));
    EXPECT_EQ(properties->size(), uint64_t{1572864});
    EXPECT_EQ(properties->resolution(), QSizeF(1280, 720));
    EXPECT_EQ(properties->videoCodec(), QStringLiteral("h264"));
    EXPECT_FALSE(properties->thumbnail().isNull());
    // The partial file was measured.
    EXPECT_TRUE(argumentsOf(QStringLiteral("get_local_video_properties"))
                    .at(0)
                    .endsWith(QStringLiteral("/download.part")));
}

TEST_F(YTDLVideoProperties, UnmeasurableFileGivesAnUndeterminateRecordWithItsSize) {
    writeDownload(QStringLiteral("not json"),
                  QStringLiteral("[download]   1.0% of 2.00KiB at   1.00KiB/s ETA 00:01\n"));
    writeThumbnailer(true);
    writeFakeScript(QStringLiteral("get_local_video_properties"), QStringLiteral("exit 1\n"));
    auto task = propertiesTask();
    KLRecordingTaskListener listener;
    run(task, listener);

    const auto properties = task->resultAs<std::shared_ptr<KLVideoProperties>>();
    ASSERT_NE(properties, nullptr);
    EXPECT_TRUE(properties->undeterminate());
    EXPECT_EQ(properties->title(), QStringLiteral("Unknown title"));
    EXPECT_EQ(properties->size(), uint64_t{2048});
}

TEST_F(YTDLVideoProperties, TerminationWhileProbingStopsTheDownload) {
    writeDownload(QStringLiteral("{}"),
                  QStringLiteral("[download]   1.0% of 4.00MiB at   1.00MiB/s ETA 00:03\n"));
    writeThumbnailer(false);
    const int foldersBefore = temporaryFolders();
    auto task = propertiesTask();
    task->setKeepsDownload(true);
    KLRecordingTaskListener listener;
    listener.follow(task.get());
    task->start();
    ASSERT_TRUE(KLTestEnvironment::waitUntil(
        [&task] { return task->downloadTask() && task->downloadTask()->completionFactor() > 0.0; }));
    const pid_t group = scriptGroup(*task->downloadTask());
    task->terminate();
    task->wait();

    ASSERT_NE(task->error(), nullptr);
    EXPECT_EQ(task->error()->errorType(), KLError::terminatedType);
    EXPECT_EQ(task->downloadTask()->error()->errorType(), KLError::terminatedType);
    EXPECT_TRUE(
        KLTestEnvironment::waitUntil([group] { return !KLTestEnvironment::processGroupAlive(group); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(listener.count(QStringLiteral("completed")), 0);
    EXPECT_EQ(listener.count(QStringLiteral("terminated")), 1);
    EXPECT_FALSE(task->result().has_value());
    // Nothing fetched is left behind.
    EXPECT_EQ(task->takePartialDownload().folder, nullptr);
    EXPECT_TRUE(KLTestEnvironment::waitUntil([&] { return temporaryFolders() == foldersBefore; }));
}

TEST_F(YTDLVideoProperties, AVideoThatArrivesWholeIsMeasuredWithoutTryingItsBeginning) {
    KLTestEnvironment::writeFile(file(QStringLiteral("information.json")), R"({"title": "Whole"})");
    KLTestEnvironment::writeFile(file(QStringLiteral("progress.txt")),
                                 "[download] 100.0% of 292.97KiB at 9.00MiB/s ETA 00:00\n"
                                 "[download] 100% of 292.97KiB in 00:00\n");
    writeFakeScript(
        QStringLiteral("ytdl_download"),
        QStringLiteral("cp %1 \"$3.info.json\"\nhead -c 300000 /dev/zero > \"$3\"\ncat %2\n")
            .arg(quoted(QStringLiteral("information.json")), quoted(QStringLiteral("progress.txt"))));
    // Every picture try is recorded: only the measuring's own may run, on the finished file.
    writeFakeScript(QStringLiteral("ffmpeg_thumbnail"),
                    QStringLiteral("printf '%s\\n' \"$1\" >> %1\n").arg(quoted(QStringLiteral("tries"))));
    writeMeasuringScript();
    auto task = propertiesTask();
    task->setKeepsDownload(true);
    KLRecordingTaskListener listener;
    run(task, listener);

    const auto properties = task->resultAs<std::shared_ptr<KLVideoProperties>>();
    ASSERT_NE(properties, nullptr);
    EXPECT_FALSE(properties->undeterminate());
    EXPECT_EQ(properties->title(), QStringLiteral("Whole"));
    const QStringList tries = KLTestEnvironment::readFile(file(QStringLiteral("tries")))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(tries.size(), 1);
    EXPECT_TRUE(tries.at(0).endsWith(QStringLiteral("/download")));
    EXPECT_TRUE(task->takePartialDownload().complete);
}

TEST_F(YTDLVideoProperties, AVideoThatArrivesWholeDuringAFailedTryIsMeasuredWhole) {
    // Past the probed share, but the download ends while the picture is tried: nothing is given up.
    writeFakeScript(QStringLiteral("ytdl_download"),
                    QStringLiteral("head -c 300000 /dev/zero > \"$3.part\"\n"
                                   "echo '[download]  30.0% of 976.56KiB at 1.00MiB/s ETA 00:01'\n"
                                   "while [ ! -e %1 ]; do sleep 0.01; done\n"
                                   "mv \"$3.part\" \"$3\"\necho '[download] 100% of 976.56KiB in 00:01'\n")
                        .arg(quoted(QStringLiteral("trying"))));
    writeFakeScript(
        QStringLiteral("ffmpeg_thumbnail"),
        QStringLiteral("case \"$1\" in *.part) touch %1\n"
                       "  while [ ! -e \"${1%.part}\" ]; do sleep 0.01; done; sleep 0.3; exit 1;; esac\n")
            .arg(quoted(QStringLiteral("trying"))));
    writeMeasuringScript();
    auto task = propertiesTask();
    KLRecordingTaskListener listener;
    run(task, listener);

    const auto properties = task->resultAs<std::shared_ptr<KLVideoProperties>>();
    ASSERT_NE(properties, nullptr);
    EXPECT_FALSE(properties->undeterminate());
    EXPECT_TRUE(argumentsOf(QStringLiteral("get_local_video_properties"))
                    .at(0)
                    .endsWith(QStringLiteral("/download")));
}

TEST(DownloadGrowth, TellsWhenTheRestArrivesAtTheRateSeen) {
    struct Case {
        const char *name;
        QList<QPair<qint64, qint64>> samples; // bytes, millisecond
        qint64 total;
        std::optional<qint64> milliseconds;
    };
    const QList<Case> cases = {
        {"nothing seen", {}, 1000, std::nullopt},
        {"one size only", {{500, 3}, {500, 9}}, 1000, std::nullopt},
        {"empty file ignored", {{0, 0}, {100, 10}, {300, 20}}, 1300, 50},
        {"steady growth", {{100, 0}, {300, 10}}, 1300, 50},
        {"speeding up: the latest rate", {{100, 0}, {200, 50}, {1200, 60}}, 11200, 100},
        {"slowing down: the rate overall", {{100, 0}, {1100, 10}, {1200, 110}}, 2300, 110},
        {"within one tick", {{100, 5}, {1100, 5}}, 11100, 10},
        {"already whole", {{100, 0}, {300, 10}}, 300, 0},
    };
    for (const Case &testCase : cases) {
        KLDownloadGrowth growth;
        for (const auto &[bytes, millisecond] : testCase.samples) {
            growth.sample(bytes, millisecond);
        }
        EXPECT_EQ(growth.millisecondsUntil(testCase.total), testCase.milliseconds) << testCase.name;
    }
}

TEST(YTDLInformationFile, TitleComesFromTitleThenFullTitle) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("download.info.json"));
    EXPECT_EQ(KLYTDLGetVideoPropertiesTask::titleFromInformationFile(path), QStringLiteral("Unknown title"));
    const QList<QPair<QByteArray, QString>> cases = {
        {R"({"title": "T", "fulltitle": "F"})", QStringLiteral("T")},
        {R"({"fulltitle": "F"})", QStringLiteral("F")},
        {R"({"title": 12})", QStringLiteral("Unknown title")},
        {R"(["title"])", QStringLiteral("Unknown title")},
        {"{\"title\": \"cut", QStringLiteral("Unknown title")},
    };
    for (const auto &[contents, title] : cases) {
        KLTestEnvironment::writeFile(path, contents);
        EXPECT_EQ(KLYTDLGetVideoPropertiesTask::titleFromInformationFile(path), title)
            << contents.constData();
    }
}

} // namespace
