#include "KLTestEnvironment.h"
#include "Utils/KLLog.h"
#include "Utils/KLResources.h"
#include "Utils/KLScriptErrorOutput.h"
#include "Utils/KLScriptInstance.h"
#include "Utils/KLScriptManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

class ScriptManagerTest : public ::testing::Test {
protected:
    QString script(const QString &name, const QString &body) {
        return KLTestEnvironment::writeScript(m_folder.path(), name, QStringLiteral("#!/bin/bash\n") + body);
    }
    std::shared_ptr<KLScriptInstance> run(const QString &scriptPath, const QStringList &arguments = {},
                                          const QString &tail = QString()) {
        return m_manager.runScriptAsyncWithCommand(
            KLScriptManager::commandForScriptAtPath(scriptPath, arguments, tail));
    }
    static QString readAllLines(KLScriptInstance &instance, qsizetype *longestPiece = nullptr) {
        QString all;
        while (std::optional<QString> line = instance.readLine()) {
            if (longestPiece != nullptr) {
                *longestPiece = std::max(*longestPiece, line->toUtf8().size());
            }
            all += *line;
        }
        return all;
    }

    QTemporaryDir m_folder;
    KLScriptManager m_manager;
};

} // namespace

TEST_F(ScriptManagerTest, SilentScriptEndsAtOnceForBothReads) {
    const QString silent = script(QStringLiteral("silent.sh"), QStringLiteral("exit 0\n"));
    auto lines = run(silent);
    EXPECT_FALSE(lines->readLine().has_value());
    EXPECT_TRUE(lines->finished());
    EXPECT_FALSE(lines->readLine().has_value());
    lines->terminate();

    auto whole = run(silent);
    EXPECT_EQ(whole->readToEnd(), QString());
    EXPECT_FALSE(whole->finished());
    whole->terminate();
}

TEST_F(ScriptManagerTest, StandardInputIsEmptyAndNeverBlocks) {
    auto instance = run(script(QStringLiteral("cat.sh"), QStringLiteral("cat; echo after\n")));
    EXPECT_EQ(instance->readToEnd(), QStringLiteral("after\n"));
    instance->terminate();
}

TEST_F(ScriptManagerTest, LongLinesArriveInPiecesOfAtMost999Bytes) {
    auto instance =
        run(script(QStringLiteral("long.sh"), QStringLiteral("printf '%2500s\\nshort\\n' | tr ' ' a\n")));
    std::vector<QString> pieces;
    while (std::optional<QString> piece = instance->readLine()) {
        pieces.push_back(*piece);
    }
    instance->terminate();
    ASSERT_EQ(pieces.size(), 4u); // 999 + 999 + 502 (with newline) + "short\n"
    EXPECT_EQ(pieces[0].size(), 999);
    EXPECT_FALSE(pieces[0].endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(pieces[1].endsWith(QLatin1Char('\n')));
    EXPECT_EQ(pieces[2], QString(502, QLatin1Char('a')) + QLatin1Char('\n'));
    EXPECT_EQ(pieces[3], QStringLiteral("short\n"));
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

    auto byLines = run(generator);
    qsizetype longest = 0;
    const QString lines = readAllLines(*byLines, &longest);
    byLines->terminate();
    EXPECT_LE(longest, 999);
    EXPECT_TRUE(lines == expected);

    auto whole = run(generator);
    const QString all = whole->readToEnd();
    whole->terminate();
    EXPECT_EQ(all.size(), expected.size());
    EXPECT_TRUE(all == expected);
}

TEST_F(ScriptManagerTest, InvalidUtf8LineDoesNotEndTheReading) {
    auto instance =
        run(script(QStringLiteral("bad.sh"), QStringLiteral("printf 'one\\n\\xff\\xfe bad\\nthree\\n'\n")));
    const QString all = readAllLines(*instance);
    instance->terminate();
    EXPECT_TRUE(all.startsWith(QStringLiteral("one\n")));
    EXPECT_TRUE(all.contains(QStringLiteral(" bad\n")));
    EXPECT_TRUE(all.endsWith(QStringLiteral("three\n")));
    EXPECT_TRUE(all.contains(QChar(QChar::ReplacementCharacter)));
}

TEST_F(ScriptManagerTest, MultiByteCharactersSplitBetweenPiecesStayWhole) {
    // 126 ASCII bytes then a 3-byte character: the first 127-byte piece ends inside it.
    auto instance =
        run(script(QStringLiteral("split.sh"), QStringLiteral("printf '%126s€\\n' '' | tr ' ' x\n")));
    const QString all = instance->readToEnd();
    instance->terminate();
    EXPECT_EQ(all, QString(126, QLatin1Char('x')) + QStringLiteral("€\n"));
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
        auto instance = run(echo, QStringList{out} + arguments);
        instance->readToEnd();
        instance->terminate();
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
    auto instance = run(count, {QStringLiteral("in put.mp4")}, QStringLiteral("-c:v libvpx -crf 10"));
    EXPECT_EQ(instance->readToEnd(), QStringLiteral("5\n[in put.mp4][-c:v][libvpx][-crf][10]"));
    instance->terminate();
}

TEST_F(ScriptManagerTest, TerminateStopsASilentScriptAndItsWholeGroupAtOnce) {
    // The script starts a child that would outlive it if only bash were signalled.
    auto instance = run(script(QStringLiteral("sleepy.sh"), QStringLiteral("sleep 30 & sleep 30\n")));
    const pid_t group = instance->processIdentifier();
    ASSERT_GT(group, 0);

    std::optional<QString> blockedRead = QStringLiteral("not returned");
    std::thread reader([&] { blockedRead = instance->readLine(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    QElapsedTimer timer;
    timer.start();
    instance->terminate();
    EXPECT_LT(timer.elapsed(), 1000);
    reader.join();
    EXPECT_FALSE(blockedRead.has_value());
    EXPECT_FALSE(instance->readLine().has_value());
    EXPECT_EQ(instance->readToEnd(), QString());
    instance->terminate(); // a second call closes nothing twice

    instance.reset();
    EXPECT_TRUE(KLTestEnvironment::waitUntil([group] { return !KLTestEnvironment::processGroupAlive(group); },
                                             std::chrono::seconds(1)));
}

TEST_F(ScriptManagerTest, ReleasingAnUnterminatedInstanceStopsItsScript) {
    auto instance =
        run(script(QStringLiteral("forever.sh"), QStringLiteral("echo started; exec sleep 30\n")));
    const pid_t group = instance->processIdentifier();
    EXPECT_EQ(instance->readLine(), QStringLiteral("started\n"));
    instance.reset();
    EXPECT_TRUE(KLTestEnvironment::waitUntil([group] { return !KLTestEnvironment::processGroupAlive(group); },
                                             std::chrono::seconds(2)));
}

TEST_F(ScriptManagerTest, ManyRunsLeaveNoZombies) {
    const QString quick = script(QStringLiteral("quick.sh"), QStringLiteral("echo $1\n"));
    for (int index = 0; index < 150; ++index) {
        auto instance = run(quick, {QString::number(index)});
        EXPECT_EQ(instance->readToEnd(), QString::number(index) + QLatin1Char('\n'));
        instance->terminate();
    }
    EXPECT_TRUE(KLTestEnvironment::waitUntil([] { return KLTestEnvironment::zombieChildren() == 0; },
                                             std::chrono::seconds(5)));
}

TEST_F(ScriptManagerTest, AFinishedScriptIsCollectedWhileItsInstanceIsStillHeld) {
    auto lines = run(script(QStringLiteral("done.sh"), QStringLiteral("echo one\n")));
    auto whole = run(script(QStringLiteral("done2.sh"), QStringLiteral("echo two\n")));
    EXPECT_EQ(readAllLines(*lines), QStringLiteral("one\n"));
    EXPECT_EQ(whole->readToEnd(), QStringLiteral("two\n"));
    EXPECT_TRUE(KLTestEnvironment::waitUntil([] { return KLTestEnvironment::zombieChildren() == 0; },
                                             std::chrono::seconds(5)));
    // Collected means gone for good: a late terminate must not signal whoever has the number now.
    lines->terminate();
    whole->terminate();
}

TEST_F(ScriptManagerTest, TheErrorOutputIsKeptToTellWhyAScriptFailed) {
    auto instance =
        run(script(QStringLiteral("fails.sh"),
                   QStringLiteral("echo progress\n"
                                  "echo 'WARNING: falling back' >&2\n"
                                  "echo 'ERROR: [generic] abc: Unable to download webpage: HTTP Error "
                                  "404: Not Found (caused by <HTTPError 404>)' >&2\n"
                                  "exit 1\n")));
    EXPECT_EQ(instance->readToEnd(), QStringLiteral("progress\n"));
    EXPECT_EQ(instance->errorOutput()->cause(),
              QStringLiteral("Unable to download webpage: HTTP Error 404: Not Found"));
    EXPECT_EQ(instance->errorOutput()->lines().size(), 2);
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

TEST_F(ScriptManagerTest, ConcurrentScriptsEachSeeTheirOwnEndOfStream) {
    // Were pipe ends inherited by scripts started at the same moment, a reader would wait for the others.
    const QString quick = script(QStringLiteral("id.sh"), QStringLiteral("echo \"$1\"\n"));
    const QString slow = script(QStringLiteral("slow.sh"), QStringLiteral("sleep 3\n"));
    std::vector<std::thread> threads;
    std::atomic<int> fast{0};
    auto longRunning = run(slow);
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([&, thread] {
            for (int index = 0; index < 10; ++index) {
                QElapsedTimer timer;
                timer.start();
                auto instance = run(quick, {QString::number(thread)});
                if (instance->readToEnd() == QString::number(thread) + QLatin1Char('\n') &&
                    timer.elapsed() < 2500) {
                    ++fast;
                }
                instance->terminate();
            }
        });
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    longRunning->terminate();
    EXPECT_EQ(fast.load(), 80);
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
