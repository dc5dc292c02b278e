#include "KLTestEnvironment.h"
#include "Utils/KLLog.h"
#include "Utils/KLResources.h"
#include "Utils/KLScriptErrorOutput.h"
#include "Utils/KLScriptInstance.h"
#include "Utils/KLScriptManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace {

// One script run to its end on this thread's event loop, its output gathered line by line or whole.
struct ScriptRun {
    std::shared_ptr<KLScriptInstance> instance;
    std::vector<QString> lines;
    bool ended = false;

    QString output() const {
        QString all;
        for (const QString &line : lines) {
            all += line;
        }
        return lines.empty() && instance ? instance->output() : all;
    }
    bool waitForEnd(std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
        return KLTestEnvironment::waitUntil([this] { return instance->finished(); }, timeout);
    }
};

class ScriptManagerTest : public ::testing::Test {
protected:
    QString script(const QString &name, const QString &body) {
        return KLTestEnvironment::writeScript(m_folder.path(), name, QStringLiteral("#!/bin/bash\n") + body);
    }
    // Starts the script; with `byLines` its output is handed over line by line, else gathered whole.
    std::shared_ptr<ScriptRun> start(const QString &scriptPath, const QStringList &arguments = {},
                                     bool byLines = false, const QString &tail = QString()) {
        auto run = std::make_shared<ScriptRun>();
        // The run holds the instance, which holds the handlers: they must not hold the run.
        ScriptRun *const target = run.get();
        KLScriptInstance::LineHandler lines;
        if (byLines) {
            lines = [target](const QString &line) { target->lines.push_back(line); };
        }
        run->instance = m_manager.runScriptAsyncWithCommand(
            KLScriptManager::commandForScriptAtPath(scriptPath, arguments, tail), std::move(lines),
            [target] { target->ended = true; });
        return run;
    }
    std::shared_ptr<ScriptRun> runToEnd(const QString &scriptPath, const QStringList &arguments = {},
                                        bool byLines = false, const QString &tail = QString()) {
        auto run = start(scriptPath, arguments, byLines, tail);
        EXPECT_TRUE(run->waitForEnd());
        return run;
    }

    QTemporaryDir m_folder;
    KLScriptManager m_manager;
};

} // namespace

TEST_F(ScriptManagerTest, SilentScriptEndsAtOnceAndStandardInputIsEmpty) {
    const auto silent = runToEnd(script(QStringLiteral("silent.sh"), QStringLiteral("exit 0\n")), {}, true);
    EXPECT_TRUE(silent->ended);
    EXPECT_TRUE(silent->lines.empty());
    // A script that reads its standard input sees it end at once.
    const auto cat = runToEnd(script(QStringLiteral("cat.sh"), QStringLiteral("cat; echo after\n")));
    EXPECT_EQ(cat->output(), QStringLiteral("after\n"));
}

TEST_F(ScriptManagerTest, LongLinesArriveInPiecesOfAtMost999Bytes) {
    const auto run = runToEnd(
        script(QStringLiteral("long.sh"), QStringLiteral("printf '%2500s\\nshort\\nlast' | tr ' ' a\n")), {},
        true);
    const std::vector<QString> &pieces = run->lines;
    ASSERT_EQ(pieces.size(), 5u); // 999 + 999 + 502 (with newline) + "short\n" + the unended "last"
    EXPECT_EQ(pieces[0].size(), 999);
    EXPECT_FALSE(pieces[0].endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(pieces[1].endsWith(QLatin1Char('\n')));
    EXPECT_EQ(pieces[2], QString(502, QLatin1Char('a')) + QLatin1Char('\n'));
    EXPECT_EQ(pieces[3], QStringLiteral("short\n"));
    EXPECT_EQ(pieces[4], QStringLiteral("last"));
}

TEST_F(ScriptManagerTest, TwentyMegabytesOfLongLinesAreReadCompletely) {
    // 4000 lines of 4999 characters (plus newline), each line made of its own number.
    const QString generator = script(QStringLiteral("big.sh"), QStringLiteral(R"(
awk 'BEGIN { for (i = 0; i < 4000; i++) { s = sprintf("%07d|", i); line = s;
  while (length(line) < 4999) line = line s; print substr(line, 1, 4999) } }'
)"));
    QString expected;
    expected.reserve(4000 * 5000);
    for (int index = 0; index < 4000; ++index) {
        const QString unit = QString::asprintf("%07d|", index);
        QString line;
        while (line.size() < 4999) {
            line += unit;
        }
        expected += line.left(4999) + QLatin1Char('\n');
    }
    for (const bool byLines : {true, false}) {
        const auto run = runToEnd(generator, {}, byLines);
        for (const QString &line : run->lines) {
            EXPECT_LE(line.toUtf8().size(), 999);
        }
        EXPECT_TRUE(run->output() == expected) << byLines;
    }
}

TEST_F(ScriptManagerTest, BadAndSplitCharactersNeitherEndTheReadingNorBreak) {
    const auto bad = runToEnd(
        script(QStringLiteral("bad.sh"), QStringLiteral("printf 'one\\n\\xff\\xfe bad\\nthree\\n'\n")), {},
        true);
    const QString all = bad->output();
    EXPECT_TRUE(all.startsWith(QStringLiteral("one\n")));
    EXPECT_TRUE(all.contains(QStringLiteral(" bad\n")));
    EXPECT_TRUE(all.endsWith(QStringLiteral("three\n")));
    EXPECT_TRUE(all.contains(QChar(QChar::ReplacementCharacter)));
    // A multi-byte character at a line piece's edge stays whole in the gathered output.
    const auto split =
        runToEnd(script(QStringLiteral("split.sh"), QStringLiteral("printf '%998s€\\n' '' | tr ' ' x\n")));
    EXPECT_EQ(split->output(), QString(998, QLatin1Char('x')) + QStringLiteral("€\n"));
}

TEST_F(ScriptManagerTest, ArgumentsReachTheScriptByteForByte) {
    const QString out = QDir(m_folder.path()).filePath(QStringLiteral("args.bin"));
    const QString echo = script(QStringLiteral("args.sh"),
                                QStringLiteral("out=\"$1\"; shift; printf '%s\\0' \"$@\" > \"$out\"\n"));
    QRandomGenerator random(20261208);
    int checked = 0;
    for (int batch = 0; batch < 30; ++batch) {
        QStringList arguments;
        for (int index = 0; index < 100; ++index) {
            QString value;
            const int length = static_cast<int>(random.bounded(0, 40));
            for (int position = 0; position < length; ++position) {
                // Every byte value but NUL as Latin-1, then random characters of every plane.
                char32_t code = random.bounded(2) == 0 ? static_cast<char32_t>(random.bounded(1, 256))
                                                       : static_cast<char32_t>(random.bounded(1, 0x110000));
                if (code >= 0xD800 && code <= 0xDFFF) {
                    code = 0x20AC;
                }
                value += QString::fromUcs4(&code, 1);
            }
            arguments << value;
        }
        // The classic trouble makers ride along in every batch.
        arguments << QStringLiteral("-n") << QStringLiteral("--help") << QStringLiteral("a b\tc\nd")
                  << QStringLiteral("'\"$HOME`id`\\") << QStringLiteral("$(touch /tmp/kl-pwned)")
                  << QString();
        runToEnd(echo, QStringList{out} + arguments);
        QByteArray expected;
        for (const QString &argument : arguments) {
            expected += argument.toUtf8() + QByteArray(1, '\0');
        }
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_EQ(file.readAll(), expected) << "batch " << batch;
        checked += static_cast<int>(arguments.size());
    }
    EXPECT_GE(checked, 3000);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/kl-pwned")));
}

TEST_F(ScriptManagerTest, UnquotedTailSplitsIntoWords) {
    const QString count =
        script(QStringLiteral("count.sh"), QStringLiteral("echo $#; printf '[%s]' \"$@\"\n"));
    const auto run =
        runToEnd(count, {QStringLiteral("in put.mp4")}, false, QStringLiteral("-c:v libvpx -crf 10"));
    EXPECT_EQ(run->output(), QStringLiteral("5\n[in put.mp4][-c:v][libvpx][-crf][10]"));
}

TEST_F(ScriptManagerTest, TerminateStopsTheWholeGroupAndNoHandlerRunsAfterIt) {
    // The script starts a child that would outlive it if only bash were signalled.
    const auto run = start(
        script(QStringLiteral("sleepy.sh"), QStringLiteral("echo up; sleep 30 & sleep 30\n")), {}, true);
    const pid_t group = run->instance->processIdentifier();
    ASSERT_GT(group, 0);
    ASSERT_TRUE(
        KLTestEnvironment::waitUntil([&run] { return !run->lines.empty(); }, std::chrono::seconds(5)));
    QElapsedTimer timer;
    timer.start();
    run->instance->terminate();
    run->instance->terminate(); // a second call signals nothing twice
    EXPECT_TRUE(run->waitForEnd(std::chrono::seconds(2)));
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_FALSE(run->ended);
    EXPECT_EQ(run->lines.size(), 1u);
    EXPECT_TRUE(KLTestEnvironment::waitUntil([group] { return !KLTestEnvironment::processGroupAlive(group); },
                                             std::chrono::seconds(1)));
}

TEST_F(ScriptManagerTest, AScriptThatIgnoresTheStopIsKilledAfterTheGracePeriod) {
    const auto run = start(script(QStringLiteral("stubborn.sh"),
                                  QStringLiteral("trap '' TERM; echo up; while :; do sleep 0.1; done\n")),
                           {}, true);
    const pid_t group = run->instance->processIdentifier();
    ASSERT_TRUE(
        KLTestEnvironment::waitUntil([&run] { return !run->lines.empty(); }, std::chrono::seconds(5)));
    run->instance->terminate();
    EXPECT_TRUE(run->waitForEnd(std::chrono::milliseconds(KLScriptInstance::graceMilliseconds + 2000)));
    EXPECT_TRUE(KLTestEnvironment::waitUntil([group] { return !KLTestEnvironment::processGroupAlive(group); },
                                             std::chrono::seconds(1)));
}

TEST_F(ScriptManagerTest, ReleasingAnUnterminatedInstanceStopsItsScript) {
    auto run = start(script(QStringLiteral("forever.sh"), QStringLiteral("echo started; exec sleep 30\n")),
                     {}, true);
    const pid_t group = run->instance->processIdentifier();
    ASSERT_TRUE(
        KLTestEnvironment::waitUntil([&run] { return !run->lines.empty(); }, std::chrono::seconds(5)));
    EXPECT_EQ(run->lines.front(), QStringLiteral("started\n"));
    run.reset();
    EXPECT_TRUE(KLTestEnvironment::waitUntil([group] { return !KLTestEnvironment::processGroupAlive(group); },
                                             std::chrono::seconds(2)));
}

TEST_F(ScriptManagerTest, ScriptsDieWithAKilledProgram) {
    // The child of the death test is this program started afresh; it shares only the home folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString groupFile = QDir::home().filePath(QStringLiteral("script-group"));
    const QString sleeper = KLTestEnvironment::writeScript(
        QDir::homePath(), QStringLiteral("sleeper.sh"),
        QStringLiteral("#!/bin/bash\necho $$ > \"$1\"; sleep 60 & sleep 60\n"));
    // The child starts the script, then dies as a killed program does.
    EXPECT_EXIT(
        {
            auto run = start(sleeper, {groupFile});
            KLTestEnvironment::waitUntil([&groupFile] { return QFileInfo(groupFile).size() > 0; },
                                         std::chrono::seconds(10));
            ::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    const pid_t group = KLTestEnvironment::readFile(groupFile).trimmed().toInt();
    ASSERT_GT(group, 0);
    EXPECT_TRUE(KLTestEnvironment::waitUntil([group] { return !KLTestEnvironment::processGroupAlive(group); },
                                             std::chrono::seconds(5)));
}

TEST_F(ScriptManagerTest, ManyRunsAtOnceEachEndOnTheirOwnAndLeaveNoZombies) {
    // Were pipe ends inherited by scripts started at the same moment, an output would end only with the
    // slowest script's.
    const QString quick = script(QStringLiteral("quick.sh"), QStringLiteral("echo $1\n"));
    const auto slow = start(script(QStringLiteral("slow.sh"), QStringLiteral("sleep 30\n")));
    std::vector<std::shared_ptr<ScriptRun>> runs;
    for (int index = 0; index < 150; ++index) {
        runs.push_back(start(quick, {QString::number(index)}));
    }
    for (int index = 0; index < 150; ++index) {
        ASSERT_TRUE(runs[index]->waitForEnd(std::chrono::seconds(20)));
        EXPECT_EQ(runs[index]->output(), QString::number(index) + QLatin1Char('\n'));
    }
    EXPECT_FALSE(slow->instance->finished());
    slow->instance->terminate();
    EXPECT_TRUE(slow->waitForEnd(std::chrono::seconds(2)));
    runs.clear();
    EXPECT_TRUE(KLTestEnvironment::waitUntil([] { return KLTestEnvironment::zombieChildren() == 0; },
                                             std::chrono::seconds(5)));
}

TEST_F(ScriptManagerTest, TheErrorOutputIsKeptToTellWhyAScriptFailed) {
    const auto run =
        runToEnd(script(QStringLiteral("fails.sh"),
                        QStringLiteral("echo progress\n"
                                       "echo 'WARNING: falling back' >&2\n"
                                       "echo 'ERROR: [generic] abc: Unable to download webpage: HTTP Error "
                                       "404: Not Found (caused by <HTTPError 404>)' >&2\n"
                                       "exit 1\n")));
    EXPECT_EQ(run->output(), QStringLiteral("progress\n"));
    EXPECT_TRUE(run->ended);
    EXPECT_EQ(run->instance->errorOutput()->cause(),
              QStringLiteral("Unable to download webpage: HTTP Error 404: Not Found"));
    EXPECT_EQ(run->instance->errorOutput()->lines().size(), 2);
}

TEST(ScriptErrorOutput, TheCauseIsTheLineThatSaysWhy) {
    struct Case {
        QStringList lines;
        const char *cause;
    };
    const QList<Case> cases = {
        {{QStringLiteral("ERROR: unable to write data: [Errno 28] No space left on device")},
         "unable to write data: [Errno 28] No space left on device"},
        {{QStringLiteral("[out#0/mp4 @ 0x55d0] Error opening output file.mp4."),
          QStringLiteral("Error opening output files: No space left on device"),
          QStringLiteral("Conversion failed!")},
         "Error opening output files: No space left on device"},
        {{QStringLiteral("curl: (22) The requested URL returned error: 500")},
         "curl: (22) The requested URL returned error: 500"},
        {{QStringLiteral("/opt/x.sh: line 3: ffprobe: command not found"),
          QStringLiteral("frame=  10 fps=0.0")},
         "/opt/x.sh: line 3: ffprobe: command not found"},
        {{QStringLiteral("just talking"), QStringLiteral("still talking\x1b[31m")}, "still talking[31m"},
        {{QStringLiteral("Conversion failed!")}, ""},
        {{QStringLiteral("[aac @ 0x5] Qavg: 120.000"),
          QStringLiteral("Exiting normally, received signal 15.")},
         "ffmpeg was stopped by signal 15"},
        {{QString(QStringLiteral("ERROR: ")) + QString(400, QLatin1Char('x'))}, nullptr},
    };
    for (const Case &c : cases) {
        const QString cause = KLScriptErrorOutput::causeIn(c.lines);
        if (c.cause == nullptr) {
            EXPECT_EQ(cause.size(), KLScriptErrorOutput::longestCause);
        } else {
            EXPECT_EQ(cause, QString::fromUtf8(c.cause)) << c.lines.join(QLatin1Char('|')).toStdString();
        }
    }
}

TEST(ScriptCommands, QuotingAndResourceLookup) {
    EXPECT_EQ(KLScriptManager::quoteArgument(QStringLiteral("it's")), QStringLiteral("'it'\\''s'"));
    EXPECT_EQ(KLScriptManager::quoteArgument(QString()), QStringLiteral("''"));
    const QString command =
        KLScriptManager::commandForScript(QStringLiteral("ytdl_download"), {QStringLiteral("a b")});
    EXPECT_TRUE(command.startsWith(QStringLiteral("/bin/bash '")));
    EXPECT_TRUE(command.endsWith(QStringLiteral("/ytdl_download.sh' 'a b'")));
    EXPECT_TRUE(QFile::exists(KLResources::pathForResource(QStringLiteral("ytdl"), QString())));
    EXPECT_TRUE(QFileInfo(KLResources::pathForResource(QStringLiteral("ffmpeg"), QString())).isExecutable());
}

TEST(ScriptCommands, LoggedCommandsCarryNoPasswords) {
    EXPECT_EQ(KLLog::redactCredentials(QStringLiteral("x 'http://joe:s3cret@proxy:8080' 'https://site/p'")),
              QStringLiteral("x 'http://joe:***@proxy:8080' 'https://site/p'"));
    EXPECT_EQ(KLLog::redactCredentials(QStringLiteral("socks5://:p%40ss@h")),
              QStringLiteral("socks5://:***@h"));
    EXPECT_EQ(KLLog::redactCredentials(QStringLiteral("https://site/watch?v=1&t=2:30")),
              QStringLiteral("https://site/watch?v=1&t=2:30"));
    KLLog::addSecret(QStringLiteral("hunter2!"));
    EXPECT_EQ(KLLog::redactCredentials(QStringLiteral("'update.sh' 'https://proxy:3128' 'joe:hunter2!'")),
              QStringLiteral("'update.sh' 'https://proxy:3128' 'joe:***'"));
}
