// The line log through its window: the real dialog sends to brenlo-monitor --answer playing
// the camera, on a pseudo-terminal and over VISCA over IP, and the window shows each frame
// and each answer, judged against the frame it answers. The expected answers, and which
// question each answers, come from what the monitor printed that it received and wrote (its
// own log), never from the log's judge.

#include "dialog_fixture.h"

#include "child_process.h"
#include "line_log.h"
#include "loopback.h"
#include "line_log_window.h"
#include "monitor_output.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Verdict = CLineLog::Verdict;

// brenlo-monitor with `args`; Line() is what [ports] maps COM3 to.
class Monitor {
public:
    explicit Monitor(std::vector<std::string> args)
    {
        args.push_back("--json");
        m_process = std::make_unique<ChildProcess>(BRENLO_MONITOR_PATH, args);
        const std::string first = m_process->ReadLine().value_or("");
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(first)).object();
        m_line = (o.contains("virtual_line") ? o["virtual_line"] : o["listening"]).toString().toStdString();
        EXPECT_FALSE(m_line.empty()) << first << m_process->RemainingError();
    }
    ~Monitor()
    {
        m_process->Signal(SIGTERM);
        m_process->WaitExit();
    }
    const std::string& Line() const { return m_line; }

    // The next `count` records the monitor printed for what it wrote itself ("answer":true).
    std::vector<QJsonObject> Answers(std::size_t count)
    {
        std::vector<QJsonObject> answers;
        for (const QJsonObject& o : Records(count))
            if (o["answer"].toBool())
                answers.push_back(o);
        return answers;
    }
    // The monitor's records (frames it received, and answers it wrote) up to the `answers`-th
    // answer from here, in its order; fewer when it prints no more within the time.
    std::vector<QJsonObject> Records(std::size_t answers)
    {
        std::vector<QJsonObject> records;
        for (std::size_t seen = 0; seen < answers;) {
            const auto line = m_process->ReadLine();
            if (!line)
                break;
            const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
            if (!o.contains("bytes"))
                continue;
            records.push_back(o);
            seen += o["answer"].toBool() ? 1 : 0;
        }
        return records;
    }
    void Stop()
    {
        m_process->Signal(SIGTERM);
        m_process->WaitExit();
    }

private:
    std::unique_ptr<ChildProcess> m_process;
    std::string m_line;
};

class LineLogTest : public DialogTest {
protected:
    void StartWith(const std::string& line, const std::string& protocol = "VISCA", const std::string& more = {})
    {
        ASSERT_TRUE(WriteText("system.ini", "[videoparam]\nytxy=" + protocol + "\n[ports]\nCOM3=" + line + "\n" + more));
        ASSERT_NO_FATAL_FAILURE(StartDialog());
        // Ctrl+L opens the window.
        QTest::keySequence(m_dialog.get(), QKeySequence(Qt::CTRL | Qt::Key_L));
        ASSERT_NE(m_dialog->LineLogWindow(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog->LineLogWindow(), 20000));
        Connect();
        ASSERT_EQ(Status(), QStringLiteral("连接成功！"));
    }

    QTableView* View() const { return m_dialog->LineLogWindow()->View(); }
    const CLineLog& Log() const { return *static_cast<CLineLog*>(View()->model()); }
    QString Cell(int row, int column) const { return View()->model()->index(row, column).data().toString(); }
    int Rows() const { return View()->model()->rowCount(); }

    // Runs the event loop until `done` holds (20 s at most).
    static bool RunUntil(const std::function<bool()>& done)
    {
        for (QDeadlineTimer deadline(20000); !deadline.hasExpired();) {
            if (done())
                return true;
            QTest::qWait(10);
        }
        return done();
    }

    // The frames' rows the window shows, as "direction|bytes|verdict" (the line's events left out).
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> rows;
        for (const int r : FrameRows())
            rows.push_back((Cell(r, CLineLog::DirectionColumn) + '|' + Cell(r, CLineLog::BytesColumn) + '|'
                            + Cell(r, CLineLog::VerdictColumn)).toStdString());
        return rows;
    }
    std::vector<int> FrameRows() const
    {
        std::vector<int> rows;
        for (int r = 0; r < Rows(); ++r)
            if (Cell(r, CLineLog::DirectionColumn) != QStringLiteral("线路"))
                rows.push_back(r);
        return rows;
    }
    // The line's events shown, as their texts.
    QStringList Events() const
    {
        QStringList events;
        for (int r = 0; r < Rows(); ++r)
            if (Cell(r, CLineLog::DirectionColumn) == QStringLiteral("线路"))
                events << Cell(r, CLineLog::MeaningColumn);
        return events;
    }
    QVariant Background(int row) const { return View()->model()->index(row, CLineLog::VerdictColumn).data(Qt::BackgroundRole); }
    bool ShownUntil(const std::vector<std::string>& expected)
    {
        return RunUntil([&] { return Shown() == expected; });
    }

    void SavePicture(const char* name)
    {
        QDir().mkpath(QStringLiteral(BRENLO_SCREENSHOT_DIR));
        m_dialog->LineLogWindow()->grab().save(QStringLiteral(BRENLO_SCREENSHOT_DIR "/") + QString::fromLatin1(name));
    }

    // Presses a button of the log window and, when it opens a file dialog, answers it with
    // `path`; a message box it shows then is read into m_box and closed.
    void PressWindowButton(const QString& text, const QString& path = {})
    {
        QPushButton* button = nullptr;
        for (QPushButton* b : m_dialog->LineLogWindow()->findChildren<QPushButton*>())
            if (b->text() == text)
                button = b;
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTimer answer;
        answer.setInterval(10);
        m_box.clear();
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // The file dialog's question whether to replace a file: yes.
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                    yes->click();
                    return;
                }
                m_box = box->text();
                box->close();
                return;
            }
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!files || !files->isVisible())
                return;
            // As the operator does: the whole path typed into the name field, then Save.
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name)
                return;
            name->setText(path);
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        });
        answer.start();
        // Never held in a dialog that does not close.
        QTimer::singleShot(20000, &answer, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // A message box shown after the click returned.
        QTest::qWait(50);
    }
    QString m_box;  // what the last message box of PressWindowButton said
};

const QString kSent = QStringLiteral("发送");
const QString kReceived = QStringLiteral("接收");

// The round trip a question's verdict gives ("完成 40.5 ms", "迟到 1520.3 ms（完成）"), in ms.
double RoundTripOf(const QString& verdict)
{
    static const QRegularExpression number(QStringLiteral("([0-9]+\\.[0-9]) ms"));
    const auto m = number.match(verdict);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// Each route: the camera's ACK and completion for the right frame, its error with its meaning
// when it refuses.
struct Route {
    const char* name;
    std::vector<std::string> monitor;
};

class LineLogRoutes : public LineLogTest, public ::testing::WithParamInterface<Route> {};

TEST_P(LineLogRoutes, AnswersAreJudgedForTheirFrame)
{
    Monitor camera([] {
        auto a = GetParam().monitor;
        a.push_back("--answer");
        return a;
    }());
    ASSERT_NO_FATAL_FAILURE(StartWith(camera.Line()));
    CameraMode();
    ASSERT_TRUE(RunUntil([&] { return Shown().size() >= 2; })) << ::testing::PrintToString(Shown());
    Click(Ctl::AutoFocus);
    RunUntil([&] { return Shown().size() >= 5 && Shown()[2].find("|完成 ") != std::string::npos; });
    // The round trip follows the verdict of a question: "完成 12.3 ms".
    const auto shown = Shown();
    ASSERT_EQ(shown.size(), 5u) << ::testing::PrintToString(shown);
    EXPECT_EQ(shown[0].rfind("发送|88 30 01 FF|已应答 ", 0), 0u) << shown[0];
    EXPECT_EQ(shown[1], "接收|88 30 02 FF|应答");
    EXPECT_EQ(shown[2].rfind("发送|81 01 04 38 03 FF|完成 ", 0), 0u) << shown[2];
    EXPECT_EQ(shown[3], "接收|90 41 FF|ACK");
    EXPECT_EQ(shown[4], "接收|90 51 FF|完成");
    // The answers are what the camera wrote, with the monitor's own meaning.
    const auto wrote = camera.Answers(3);
    ASSERT_EQ(wrote.size(), 3u);
    const auto rows = FrameRows();
    for (int i = 0; i < 3; ++i) {
        const int row = rows[static_cast<std::size_t>(i == 0 ? 1 : i + 2)];
        EXPECT_EQ(Cell(row, CLineLog::BytesColumn), wrote[i]["bytes"].toString());
        EXPECT_TRUE(Cell(row, CLineLog::MeaningColumn).startsWith(wrote[i]["meaning"].toString()))
            << Cell(row, CLineLog::MeaningColumn).toStdString();
    }
    // The first row is the connect, with the line and its settings, and a time of day.
    ASSERT_FALSE(Events().isEmpty());
    EXPECT_TRUE(Events()[0].startsWith(QStringLiteral("已连接 ") + QString::fromStdString(camera.Line())))
        << Events()[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$")).match(Cell(0, CLineLog::ClockColumn)).hasMatch())
        << Cell(0, CLineLog::ClockColumn).toStdString();
    SavePicture((std::string("line_log_") + GetParam().name + ".png").c_str());
}

TEST_P(LineLogRoutes, ErrorIsShownWithItsMeaning)
{
    Monitor camera([] {
        auto a = GetParam().monitor;
        for (const char* more : {"--answer", "--answer-error", "41"})
            a.push_back(more);
        return a;
    }());
    ASSERT_NO_FATAL_FAILURE(StartWith(camera.Line()));
    CameraMode();
    ASSERT_TRUE(RunUntil([&] { return Shown().size() >= 2; })) << ::testing::PrintToString(Shown());
    // The click pair's move and its stop, each refused ("not executable").
    Click(Ctl::FocusPlus);
    const bool answered = RunUntil([&] {
        const auto rows = Shown();
        return rows.size() >= 6 && rows[4].find("等待") == std::string::npos;
    });
    const auto rows = Shown();
    ASSERT_TRUE(answered) << ::testing::PrintToString(rows);
    ASSERT_EQ(rows.size(), 6u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[2].rfind("发送|81 01 04 08 03 FF|错误：无法执行 ", 0), 0u) << rows[2];
    EXPECT_EQ(rows[3].rfind("接收|90 6", 0), 0u) << rows[3];
    EXPECT_EQ(rows[4].rfind("发送|81 01 04 08 00 FF|错误：无法执行 ", 0), 0u) << rows[4];
    const auto frameRows = FrameRows();
    for (const std::size_t r : {3u, 5u}) {
        const int row = frameRows[r];
        const QString bytes = Cell(row, CLineLog::BytesColumn);
        EXPECT_TRUE(bytes.startsWith(QStringLiteral("90 6")) && bytes.endsWith(QStringLiteral(" 41 FF"))) << rows[r];
        EXPECT_EQ(Cell(row, CLineLog::VerdictColumn), QStringLiteral("错误：无法执行"));
        EXPECT_TRUE(Cell(row, CLineLog::MeaningColumn).contains(QStringLiteral("not executable")))
            << Cell(row, CLineLog::MeaningColumn).toStdString();
    }
    // Coloured: an error apart from a completion, and both apart from what is not judged.
    EXPECT_TRUE(Background(frameRows[3]).isValid());
    EXPECT_NE(Background(frameRows[3]), Background(frameRows[1]));
    SavePicture((std::string("line_log_error_") + GetParam().name + ".png").c_str());
}

INSTANTIATE_TEST_SUITE_P(Lines, LineLogRoutes,
                         ::testing::Values(Route{"pty", {"--virtual"}}, Route{"viscaip", {"--listen", "visca-ip:0"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The line-log cases. Each sends what an operator sends to brenlo-monitor playing the camera;
// the far end's own log says when it got each question and when it wrote each answer. For
// each question the case names the answer that ends it, as the camera model gives it (its
// bytes, the first such the far end wrote after the question), or none; the log must give that
// question that verdict and a round trip that is the far end's own (to 60 ms: a wrong pairing
// is hundreds of ms off), every answer the far end wrote must settle a question, and a
// question without one is marked only once its whole reply time has passed.
struct Asked {
    const char* bytes;
    const char* verdict;  // how the question's verdict begins
    const char* final;    // how the far end's answer that ends it begins; null: none
};
struct LogCase {
    const char* name;
    std::vector<std::string> monitor;
    enum Act { PadPressRelease, Hex, HexTwice } act;
    const char* hex = nullptr;
    const char* second = nullptr;  // HexTwice: sent 1200 ms after the first
    std::vector<Asked> asked;
    std::size_t answers = 0;  // how many the far end writes in all
};
std::ostream& operator<<(std::ostream& os, const LogCase& c) { return os << c.name; }

class LineLogCases : public LineLogTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(LineLogCases, EachQuestionGetsTheAnswersTheFarEndGaveIt)
{
    const LogCase& c = GetParam();
    auto args = c.monitor;
    // A pseudo-terminal unless the case names another line.
    if (args.empty() || args.front() != "--listen")
        args.insert(args.begin(), "--virtual");
    args.insert(args.end(), "--answer");
    Monitor camera(args);
    ASSERT_NO_FATAL_FAILURE(StartWith(camera.Line()));
    QElapsedTimer clock;
    clock.start();
    switch (c.act) {
    case LogCase::PadPressRelease:
        CameraMode();
        camera.Records(1);  // the address reply
        ASSERT_TRUE(RunUntil([&] { return Shown().size() >= 2; }));
        // Press, its answers, then the release: the stop and the click pair's move and stop.
        Press(Ctl::Left);
        ASSERT_TRUE(RunUntil([&] { return Shown().size() >= 5; })) << ::testing::PrintToString(Shown());
        Release(Ctl::Left);
        break;
    case LogCase::Hex:
    case LogCase::HexTwice:
        Edit(Ctl::HexText)->setText(QString::fromLatin1(c.hex));
        Click(Ctl::HexSend);
        if (c.act == LogCase::HexTwice) {
            QTest::qWait(1200);
            Edit(Ctl::HexText)->setText(QString::fromLatin1(c.second));
            Click(Ctl::HexSend);
        }
        break;
    }
    // Waits until each question shows the kind of verdict the case expects, noting when a
    // no-answer first showed.
    std::map<std::size_t, qint64> noAnswerAt;
    const auto questionRows = [&] {
        std::vector<int> rows;
        for (const int r : FrameRows())
            if (Cell(r, CLineLog::DirectionColumn) == kSent && !Cell(r, CLineLog::BytesColumn).startsWith(QStringLiteral("88 ")))
                rows.push_back(r);
        return rows;
    };
    RunUntil([&] {
        const auto rows = questionRows();
        std::size_t answered = 0;
        for (const int r : FrameRows())
            answered += Cell(r, CLineLog::DirectionColumn) == kReceived && !Cell(r, CLineLog::BytesColumn).startsWith(QStringLiteral("88 "));
        bool done = rows.size() == c.asked.size() && answered >= c.answers;
        for (std::size_t q = 0; q < rows.size() && q < c.asked.size(); ++q) {
            const QString v = Cell(rows[q], CLineLog::VerdictColumn);
            if (v.startsWith(QStringLiteral("无")) && !noAnswerAt.count(q))
                noAnswerAt[q] = clock.elapsed();
            const bool pending = v.startsWith(QStringLiteral("等待")) || v.startsWith(QStringLiteral("已收到"));
            done = done && !pending && (c.asked[q].final ? !v.startsWith(QStringLiteral("无")) : v.startsWith(QStringLiteral("无")));
        }
        return done;
    });

    // The far end's log: what it received and what it wrote, on its own clock (read once the
    // event loop has taken in every answer, so that reading it holds up nothing).
    const std::vector<QJsonObject> far = camera.Records(c.answers);
    // The question rows of the case, in order.
    std::vector<int> questions;
    std::vector<int> answers;
    for (const int r : FrameRows())
        if (!Cell(r, CLineLog::BytesColumn).startsWith(QStringLiteral("88 ")))
            (Cell(r, CLineLog::DirectionColumn) == kSent ? questions : answers).push_back(r);
    const auto shown = ::testing::PrintToString(Shown());
    ASSERT_EQ(questions.size(), c.asked.size()) << shown;
    // The far end's records of the questions, and of its answers.
    std::vector<QJsonObject> farQuestions;
    std::vector<QJsonObject> farAnswers;
    for (const QJsonObject& o : far)
        if (!o["bytes"].toString().startsWith(QStringLiteral("88 ")))
            (o["answer"].toBool() ? farAnswers : farQuestions).push_back(o);
    ASSERT_EQ(farQuestions.size(), c.asked.size()) << shown;
    ASSERT_EQ(farAnswers.size(), c.answers) << shown;
    std::vector<bool> used(farAnswers.size(), false);
    for (std::size_t q = 0; q < c.asked.size(); ++q) {
        const Asked& a = c.asked[q];
        SCOPED_TRACE(std::string("question ") + std::to_string(q) + " " + a.bytes);
        const int row = questions[q];
        EXPECT_EQ(Cell(row, CLineLog::BytesColumn).toStdString(), a.bytes);
        const QString verdict = Cell(row, CLineLog::VerdictColumn);
        EXPECT_TRUE(verdict.startsWith(QString::fromUtf8(a.verdict))) << verdict.toStdString() << "\n" << shown;
        if (!a.final) {
            ASSERT_TRUE(noAnswerAt.count(q)) << shown;
            EXPECT_GE(noAnswerAt[q], CLineLog::kReplyTimeMs) << "marked before its reply time was over";
            continue;
        }
        // The far end's answer that ends it: the first of those bytes it wrote after the question.
        const double askedAt = farQuestions[q]["time_s"].toDouble();
        std::optional<double> answeredAt;
        for (std::size_t i = 0; i < farAnswers.size() && !answeredAt; ++i)
            if (!used[i] && farAnswers[i]["bytes"].toString().startsWith(QString::fromLatin1(a.final))
                && farAnswers[i]["time_s"].toDouble() >= askedAt) {
                used[i] = true;
                answeredAt = farAnswers[i]["time_s"].toDouble();
            }
        ASSERT_TRUE(answeredAt.has_value()) << "the far end wrote no " << a.final;
        const double farMs = (*answeredAt - askedAt) * 1000;
        EXPECT_NEAR(RoundTripOf(verdict), farMs, 60.0) << verdict.toStdString();
    }
    // Every answer the far end wrote is in the log, in its order, and settles a question.
    ASSERT_EQ(answers.size(), farAnswers.size()) << shown;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        EXPECT_EQ(Cell(answers[i], CLineLog::BytesColumn), farAnswers[i]["bytes"].toString());
        EXPECT_FALSE(Cell(answers[i], CLineLog::VerdictColumn).startsWith(QStringLiteral("无对应问题"))) << shown;
    }
    // A question without an answer is told apart by its colour (a no-answer is no error).
    for (const int a : questions)
        for (const int b : questions)
            if (Cell(a, CLineLog::VerdictColumn).startsWith(QStringLiteral("无应答"))
                && !Cell(b, CLineLog::VerdictColumn).startsWith(QStringLiteral("无应答"))) {
                EXPECT_NE(Background(a), Background(b)) << Cell(a, CLineLog::VerdictColumn).toStdString() << " / "
                                                        << Cell(b, CLineLog::VerdictColumn).toStdString();
            }
    SavePicture((std::string("line_log_case_") + c.name + ".png").c_str());
}

const char* const kLeft = "81 01 06 01 18 17 01 03 FF";
const char* const kStop = "81 01 06 01 18 17 03 03 FF";

INSTANTIATE_TEST_SUITE_P(
    Transcripts, LineLogCases,
    ::testing::Values(
        // A pad release: stop, then the click pair's move and, 100 ms later, its stop. The
        // camera takes the first two into sockets 1 and 2 at once.
        LogCase{"PadReleaseTriple", {}, LogCase::PadPressRelease, nullptr, nullptr,
                {{kLeft, "完成", "90 51 FF"}, {kStop, "完成", "90 51 FF"}, {kLeft, "完成", "90 52 FF"}, {kStop, "完成", "90 51 FF"}},
                8},
        // The same over VISCA over IP, each message a datagram.
        LogCase{"PadReleaseTripleViscaIp", {"--listen", "visca-ip:0"}, LogCase::PadPressRelease, nullptr, nullptr,
                {{kLeft, "完成", "90 51 FF"}, {kStop, "完成", "90 51 FF"}, {kLeft, "完成", "90 52 FF"}, {kStop, "完成", "90 51 FF"}},
                8},
        // Two frames in one hex send: a command and an inquiry, each with its answer.
        LogCase{"TwoFramesInOneHexSend", {}, LogCase::Hex, "81 01 06 04 FF 81 09 04 47 FF", nullptr,
                {{"81 01 06 04 FF", "完成", "90 51 FF"}, {"81 09 04 47 FF", "已应答", "90 50 00 00 00 00 FF"}}, 3},
        // A slow camera that refuses: each error comes 1500 ms after its question, after its
        // reply time, and belongs to it, not to the newer one.
        LogCase{"SlowCamera", {"--answer-delay", "1500", "--answer-error", "41"}, LogCase::HexTwice, "81 01 06 04 FF",
                "81 01 04 3F 02 01 FF",
                {{"81 01 06 04 FF", "迟到", "90 6"}, {"81 01 04 3F 02 01 FF", "迟到", "90 6"}}, 2},
        // Camera 2 is not on the line: camera 1 answers only the second of the two commands.
        LogCase{"CameraAnswersOnlyOneOfTwo", {}, LogCase::Hex, "82 01 06 04 FF 81 01 04 38 02 FF", nullptr,
                {{"82 01 06 04 FF", "无应答", nullptr}, {"81 01 04 38 02 FF", "完成", "90 51 FF"}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes that fit no frame show as hex, apart from the frames around them; a frame whose check
// fails is marked; the window saves what it shows as text and as JSON lines that read as the
// monitor's own records, with the verdicts of sent and received rows alike.
TEST_F(LineLogTest, GarbageAsHexAndTheSavedLogReadsAsTheMonitorsJson)
{
    ASSERT_NO_FATAL_FAILURE(StartWith(m_line->SlavePath(), "PELCO-P"));
    // PELCO frames ask nothing; the table's check byte reads as sound.
    CameraMode();
    Press(Ctl::ZoomPlus);
    Release(Ctl::ZoomPlus);
    ASSERT_EQ(m_line->Take(16), "A0 01 00 40 00 00 AF 41 A0 01 00 00 00 00 AF 01");
    Edit(Ctl::HexText)->setText(QStringLiteral("81 09 04 47 FF"));
    Click(Ctl::HexSend);
    ASSERT_EQ(m_line->Take(5), "81 09 04 47 FF");
    // Garbage, the zoom position, then a Modbus echo whose CRC is wrong.
    ASSERT_TRUE(m_line->Write("55 AA 00 90 50 01 02 03 04 FF"));
    ASSERT_TRUE(RunUntil([&] { return Shown().size() >= 5; })) << ::testing::PrintToString(Shown());
    ASSERT_TRUE(m_line->Write("01 06 00 01 00 01 00 00"));
    RunUntil([&] { return Shown().size() >= 6; });
    const auto rows = Shown();
    ASSERT_EQ(rows.size(), 6u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[0], "发送|A0 01 00 40 00 00 AF 41|无需应答");
    EXPECT_EQ(rows[1], "发送|A0 01 00 00 00 00 AF 01|无需应答");
    EXPECT_EQ(rows[2].rfind("发送|81 09 04 47 FF|已应答 ", 0), 0u) << rows[2];
    EXPECT_EQ(rows[3], "接收|55 AA 00|");
    EXPECT_EQ(rows[4], "接收|90 50 01 02 03 04 FF|应答");
    EXPECT_EQ(rows[5], "接收|01 06 00 01 00 01 00 00|校验错误");
    const auto frameRows = FrameRows();
    for (const std::size_t r : {0u, 1u})
        EXPECT_FALSE(Cell(frameRows[r], CLineLog::MeaningColumn).contains(QStringLiteral("MISMATCH")))
            << Cell(frameRows[r], CLineLog::MeaningColumn).toStdString();
    EXPECT_EQ(Cell(frameRows[3], CLineLog::ProtocolColumn), QStringLiteral("UNKNOWN"));
    EXPECT_TRUE(View()->model()->index(frameRows[3], CLineLog::BytesColumn).data(Qt::ForegroundRole).isValid());
    // The zoom position read value by value, as the monitor reads it.
    EXPECT_TRUE(Cell(frameRows[4], CLineLog::MeaningColumn).contains(QStringLiteral("0x1234")))
        << Cell(frameRows[4], CLineLog::MeaningColumn).toStdString();
    SavePicture("line_log_garbage.png");

    const QString json = QDir::current().filePath(QStringLiteral("log.jsonl"));
    const QString text = QDir::current().filePath(QStringLiteral("log.txt"));
    PressWindowButton(QStringLiteral("保存 JSON..."), json);
    PressWindowButton(QStringLiteral("保存文本..."), text);
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.takeLast().isEmpty());  // each record ends in a newline
    // The frames' records, after the connect's.
    std::vector<QJsonObject> records;
    for (const QByteArray& line : lines) {
        QJsonParseError error{};
        const QJsonObject o = QJsonDocument::fromJson(line, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        EXPECT_TRUE(QDateTime::fromString(o["wall_time"].toString(), Qt::ISODateWithMs).isValid()) << line.toStdString();
        if (o.contains("event"))
            continue;
        records.push_back(o);
    }
    ASSERT_EQ(records.size(), 6u);
    const char* const bytes[] = {"A0 01 00 40 00 00 AF 41", "A0 01 00 00 00 00 AF 01", "81 09 04 47 FF", "55 AA 00", "90 50 01 02 03 04 FF", "01 06 00 01 00 01 00 00"};
    const char* const protocols[] = {"PELCO-P", "PELCO-P", "VISCA", "UNKNOWN", "VISCA", "MODBUS"};
    for (std::size_t i = 0; i < records.size(); ++i) {
        const QJsonObject& o = records[i];
        for (const char* key : {"time_s", "gap_ms", "protocol", "bytes", "checks", "meaning"})
            EXPECT_TRUE(o.contains(QLatin1String(key))) << key << " in record " << i;
        EXPECT_EQ(o["bytes"].toString().toStdString(), bytes[i]);
        EXPECT_EQ(o["protocol"].toString().toStdString(), protocols[i]);
        EXPECT_EQ(o["sent"].toBool(), i < 3);
    }
    EXPECT_EQ(records[1]["verdict"].toString(), QStringLiteral("no answer expected"));
    EXPECT_EQ(records[2]["verdict"].toString(), QStringLiteral("answer"));
    EXPECT_GT(records[2]["round_trip_ms"].toDouble(), 0.0);
    EXPECT_FALSE(records[3].contains("verdict"));
    // A received row's verdict, with the question it answered.
    EXPECT_EQ(records[4]["verdict"].toString(), QStringLiteral("answer"));
    EXPECT_DOUBLE_EQ(records[4]["question_time_s"].toDouble(), records[2]["time_s"].toDouble());
    EXPECT_EQ(records[5]["verdict"].toString(), QStringLiteral("check failed"));

    QFile saved(text);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QStringList textLines = QString::fromUtf8(saved.readAll()).split('\n');
    ASSERT_EQ(textLines.size(), static_cast<qsizetype>(lines.size()) + 1);
    // The date and time of day first, then the direction and the monitor's text line.
    const QRegularExpression sent(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  发送  "));
    EXPECT_TRUE(sent.match(textLines[textLines.size() - 5]).hasMatch()) << textLines[textLines.size() - 5].toStdString();
    EXPECT_TRUE(textLines[textLines.size() - 4].contains(QStringLiteral("接收  ")) && textLines[textLines.size() - 4].contains(QStringLiteral("UNKNOWN   55 AA 00")))
        << textLines[textLines.size() - 4].toStdString();

    // Copy without a selection takes every row shown, and so does Ctrl+C; clear empties the window.
    PressWindowButton(QStringLiteral("复制"));
    EXPECT_EQ(QApplication::clipboard()->text(), textLines.join('\n'));
    QApplication::clipboard()->clear();
    View()->setFocus();
    QTest::keySequence(View(), QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), textLines.join('\n'));
    PressWindowButton(QStringLiteral("清除"));
    EXPECT_EQ(Rows(), 0);
    ASSERT_TRUE(m_line->Write("90 41 FF"));
    ASSERT_TRUE(ShownUntil({"接收|90 41 FF|无对应问题（ACK）"})) << ::testing::PrintToString(Shown());
    EXPECT_EQ(Cell(0, CLineLog::GapColumn), QStringLiteral("-"));
}

// A completion counts for the command whose ACK named its socket: one from another socket (the
// answer to some other command) settles nothing and leaves the command waiting for its own, as
// brenlo-send judges it.
TEST_F(LineLogTest, ACompletionFromAnotherSocketLeavesTheCommandWaiting)
{
    ASSERT_NO_FATAL_FAILURE(StartWith(m_line->SlavePath()));
    Edit(Ctl::HexText)->setText(QStringLiteral("81 01 04 07 02 FF"));
    Click(Ctl::HexSend);
    ASSERT_EQ(m_line->Take(6), "81 01 04 07 02 FF");
    ASSERT_TRUE(m_line->Write("90 41 FF 90 52 FF"));
    ASSERT_TRUE(ShownUntil({"发送|81 01 04 07 02 FF|已收到 ACK，等待完成", "接收|90 41 FF|ACK", "接收|90 52 FF|无对应问题（完成）"}))
        << ::testing::PrintToString(Shown());
    ASSERT_TRUE(m_line->Write("90 51 FF"));
    ASSERT_TRUE(RunUntil([&] { return Shown().size() == 4 && Shown()[0].find("|完成 ") != std::string::npos; }))
        << ::testing::PrintToString(Shown());
    EXPECT_EQ(Shown()[3], "接收|90 51 FF|完成");
    // A long run of bytes shows every byte it kept in its tool-tip.
    std::string run;
    for (int i = 0; i < 20; ++i)
        run += "11 ";
    ASSERT_TRUE(m_line->Write(run));
    ASSERT_TRUE(RunUntil([&] { return Shown().size() >= 5; }));
    const QString tip = View()->model()->index(FrameRows().back(), CLineLog::BytesColumn).data(Qt::ToolTipRole).toString();
    EXPECT_EQ(tip.count(QStringLiteral("11")), static_cast<qsizetype>(Log().At(Log().Size() - 1).frame.size)) << tip.toStdString();
    EXPECT_GT(Log().At(Log().Size() - 1).frame.size, 8u);
}

// The log keeps the newest records only, however many arrive, with the window open.
TEST_F(LineLogTest, KeepsABoundedNumberOfRecords)
{
    ASSERT_NO_FATAL_FAILURE(StartWith(m_line->SlavePath()));
    // A thread plays the camera, so that its writes never wait for this thread, which reads.
    const std::size_t total = CLineLog::kMaxRecords + 2000;
    std::atomic<bool> written{false};
    std::thread camera([&] {
        std::string acks;
        for (int i = 0; i < 100; ++i)
            acks += "90 41 FF ";
        for (std::size_t n = 0; n < total; n += 100)
            m_line->Write(acks);
        m_line->Write("90 51 FF");
        written = true;
    });
    const bool all = RunUntil([&] {
        return Rows() > 0 && Cell(Rows() - 1, CLineLog::BytesColumn) == QStringLiteral("90 51 FF");
    });
    // The dialog reads on until the camera has said everything, so that its writes end.
    RunUntil([&] { return written.load(); });
    camera.join();
    ASSERT_TRUE(all) << Rows() << " rows, " << Log().Size() << " records";
    EXPECT_EQ(Rows(), static_cast<int>(CLineLog::kMaxRecords));
    EXPECT_EQ(Log().Size(), CLineLog::kMaxRecords);
    EXPECT_EQ(Cell(0, CLineLog::BytesColumn), QStringLiteral("90 41 FF"));
}

// The log's window leaves the dialog as it was: no control moves, and the dialog keeps its size.
TEST_F(LineLogTest, TheDialogsLayoutStays)
{
    WriteSettings("");
    ASSERT_NO_FATAL_FAILURE(StartDialog());
    const QSize size = m_dialog->size();
    std::map<int, QRect> before;
    for (int id = 1000; id <= 1041; ++id)
        if (QWidget* w = Control(id))
            before[id] = w->geometry();
    QTest::keySequence(m_dialog.get(), QKeySequence(Qt::CTRL | Qt::Key_L));
    ASSERT_NE(m_dialog->LineLogWindow(), nullptr);
    EXPECT_TRUE(m_dialog->LineLogWindow()->isVisible());
    EXPECT_EQ(m_dialog->size(), size);
    for (const auto& [id, rect] : before)
        EXPECT_EQ(Control(id)->geometry(), rect) << id;
    // Escape closes the window, not the dialog.
    QTest::keyClick(m_dialog->LineLogWindow(), Qt::Key_Escape);
    EXPECT_FALSE(m_dialog->LineLogWindow()->isVisible());
    EXPECT_TRUE(m_dialog->isVisible());
}

// The search box and the filters show only the rows they pick; paused, the view stays as it
// was while the log goes on taking rows in, and shows them all once it goes on.
TEST_F(LineLogTest, SearchFilterAndPause)
{
    ASSERT_NO_FATAL_FAILURE(StartWith(m_line->SlavePath()));
    Edit(Ctl::HexText)->setText(QStringLiteral("81 01 06 04 FF"));
    Click(Ctl::HexSend);
    ASSERT_EQ(m_line->Take(5), "81 01 06 04 FF");
    ASSERT_TRUE(m_line->Write("90 41 FF 90 51 FF 90 61 41 FF"));
    ASSERT_TRUE(RunUntil([&] { return Shown().size() == 4; })) << ::testing::PrintToString(Shown());
    CLineLogDlg* window = m_dialog->LineLogWindow();
    const int all = Rows();  // the connect, the command and three answers
    ASSERT_EQ(all, 5);
    window->Filter(0)->setCurrentIndex(1);  // sent
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, CLineLog::BytesColumn), QStringLiteral("81 01 06 04 FF"));
    window->Filter(0)->setCurrentIndex(3);  // the line's own
    ASSERT_EQ(Rows(), 1);
    EXPECT_TRUE(Cell(0, CLineLog::MeaningColumn).startsWith(QStringLiteral("已连接")));
    window->Filter(0)->setCurrentIndex(0);
    window->Filter(2)->setCurrentIndex(5);  // answers to nothing: the error after the completion
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, CLineLog::BytesColumn), QStringLiteral("90 61 41 FF"));
    window->Filter(2)->setCurrentIndex(0);
    QTest::keyClicks(window->SearchBox(), QStringLiteral("90 51"));
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Cell(0, CLineLog::VerdictColumn), QStringLiteral("完成"));
    // Copy takes the rows the filter shows.
    PressWindowButton(QStringLiteral("复制"));
    EXPECT_EQ(QApplication::clipboard()->text().count('\n'), 1);
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("90 51 FF")));
    window->SearchBox()->clear();
    EXPECT_EQ(Rows(), all);

    QTest::mouseClick(window->PauseButton(), Qt::LeftButton);
    EXPECT_EQ(window->PauseButton()->text(), QStringLiteral("继续"));
    ASSERT_TRUE(m_line->Write("90 42 FF"));
    ASSERT_TRUE(RunUntil([&] { return Log().Size() == static_cast<std::size_t>(all) + 1; }));
    QTest::qWait(2 * CLineLog::kPublishMs);
    EXPECT_EQ(Rows(), all);
    QTest::mouseClick(window->PauseButton(), Qt::LeftButton);
    EXPECT_EQ(Rows(), all + 1);
    EXPECT_EQ(Cell(all, CLineLog::BytesColumn), QStringLiteral("90 42 FF"));
}

// A folder on a file system of its own with room for `bytes`, in a mount namespace of this
// thread's own (the test's thread is the one that saves); an empty path, with the reason in
// `why`, where this machine does not let the test have one.
std::string SmallFileSystem(const std::string& folder, std::size_t bytes, std::string& why)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        why = std::string("no mount namespace: ") + std::strerror(errno);
        return {};
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mkdir(folder.c_str(), 0755) != 0
        || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0) {
        why = std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
        return {};
    }
    return folder;
}

// Fills the file system of `folder` to the last byte.
void Fill(const std::string& folder)
{
    const int fd = ::open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

// A save that cannot be written whole keeps the file that was there and says why: a full disk,
// and a file size limit (SIGXFSZ then leaves the program running).
TEST_F(LineLogTest, AFailedSaveKeepsTheOldFileAndSaysWhy)
{
    std::string why;
    const std::string folder = SmallFileSystem(QDir::current().filePath(QStringLiteral("small")).toStdString(), 256 * 1024, why);
    if (folder.empty())
        GTEST_SKIP() << why;
    const auto unmount = qScopeGuard([&] { ::umount2(folder.c_str(), MNT_DETACH); });
    ASSERT_NO_FATAL_FAILURE(StartWith(m_line->SlavePath()));
    // Enough rows that their text does not fit in what is left.
    std::string answers;
    for (int i = 0; i < 200; ++i)
        answers += "90 41 FF ";
    ASSERT_TRUE(m_line->Write(answers));
    ASSERT_TRUE(RunUntil([&] { return Log().Size() > 200; }));
    const std::string old = "the old log\n";
    const QString path = QString::fromStdString(folder + "/log.jsonl");
    ASSERT_TRUE(WriteText(folder + "/log.jsonl", old));
    Fill(folder);
    for (const char* button : {"保存 JSON...", "保存文本..."}) {
        SCOPED_TRACE(button);
        PressWindowButton(QString::fromUtf8(button), path);
        EXPECT_EQ(m_box, QStringLiteral("无法保存到 %1：磁盘已满").arg(path));
        EXPECT_EQ(ReadText(folder + "/log.jsonl"), old);
    }
    EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::Files).size(), 2) << "a temporary file was left";

    // A limit on the size of files this process writes.
    ::unlink((folder + "/filler").c_str());
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    PressWindowButton(QStringLiteral("保存 JSON..."), path);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    EXPECT_EQ(m_box, QStringLiteral("无法保存到 %1：文件超过大小限制").arg(path));
    EXPECT_EQ(ReadText(folder + "/log.jsonl"), old);
}

// Recording: started from the window, every record goes to the file as JSON lines as it
// happens (a question once its verdict is known), appended; the file is remembered in the
// settings file and recorded to again at the next start. A write that fails stops it and says why.
TEST_F(LineLogTest, RecordsEveryRowToAFileAsItHappens)
{
    ASSERT_NO_FATAL_FAILURE(StartWith(m_line->SlavePath()));
    const QString path = QDir::current().filePath(QStringLiteral("recorded.jsonl"));
    ASSERT_TRUE(WriteText("recorded.jsonl", "{\"earlier\":true}\n"));
    PressWindowButton(QStringLiteral("记录到文件..."), path);
    ASSERT_TRUE(Log().Recording());
    EXPECT_EQ(m_dialog->LineLogWindow()->RecordButton()->text(), QStringLiteral("停止记录"));
    EXPECT_NE(SettingsText().find("[linelog]\nrecord=" + path.toStdString() + "\n"), std::string::npos) << SettingsText();

    Edit(Ctl::HexText)->setText(QStringLiteral("81 01 06 04 FF"));
    Click(Ctl::HexSend);
    ASSERT_EQ(m_line->Take(5), "81 01 06 04 FF");
    const auto lines = [&] {
        QStringList read = QString::fromStdString(ReadText("recorded.jsonl")).split('\n', Qt::SkipEmptyParts);
        return read;
    };
    // The question waits for its verdict; the file has nothing of it yet.
    QTest::qWait(50);
    EXPECT_EQ(lines().size(), 1);
    ASSERT_TRUE(m_line->Write("90 41 FF 90 51 FF"));
    ASSERT_TRUE(RunUntil([&] { return lines().size() == 4; })) << lines().join('\n').toStdString();
    const auto record = [&](int i) { return QJsonDocument::fromJson(lines()[i].toUtf8()).object(); };
    EXPECT_TRUE(record(0)["earlier"].toBool());
    EXPECT_EQ(record(1)["bytes"].toString(), QStringLiteral("81 01 06 04 FF"));
    EXPECT_EQ(record(1)["verdict"].toString(), QStringLiteral("completion"));
    EXPECT_EQ(record(3)["verdict"].toString(), QStringLiteral("completion"));
    // Past the rows the window keeps, nothing is lost from the file.
    std::string acks;
    for (int i = 0; i < 1000; ++i)
        acks += "90 41 FF ";
    // A thread plays the camera, so that its writes never wait for this thread, which reads.
    std::thread camera([&] {
        for (std::size_t n = 0; n < CLineLog::kMaxRecords / 1000 + 1; ++n)
            m_line->Write(acks);
    });
    const int expected = 4 + static_cast<int>((CLineLog::kMaxRecords / 1000 + 1) * 1000);
    const bool all = RunUntil([&] { return lines().size() == expected; });
    camera.join();
    ASSERT_TRUE(all) << lines().size();

    // The next start records to the same file.
    m_dialog.reset();
    ASSERT_NO_FATAL_FAILURE(StartWith(m_line->SlavePath(), "VISCA", "[linelog]\nrecord=" + path.toStdString() + "\n"));
    ASSERT_TRUE(Log().Recording());
    ASSERT_TRUE(RunUntil([&] { return lines().size() == expected + 1; }));  // the connect
    EXPECT_EQ(record(expected)["event"].toString(), QStringLiteral("connected"));

    // A file size limit: the recording stops and the dialog says why.
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = static_cast<rlim_t>(QFileInfo(path).size());
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ASSERT_TRUE(m_line->Write("90 41 FF"));
    const bool stopped = RunUntil([&] { return !Log().Recording(); });
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(RunUntil([&] { return !m_errors.isEmpty(); }));
    EXPECT_EQ(m_errors.back(), QStringLiteral("记录已停止：无法写入 %1：文件超过大小限制").arg(path));
    EXPECT_TRUE(RunUntil([&] { return !Events().isEmpty() && Events().back().startsWith(QStringLiteral("记录已停止")); }))
        << ::testing::PrintToString(Events());
    EXPECT_EQ(lines().size(), expected + 1) << "a half line was left";
    // Stopped by the operator, it is no longer remembered.
    PressWindowButton(QStringLiteral("记录到文件..."), path);
    ASSERT_TRUE(Log().Recording());
    PressWindowButton(QStringLiteral("停止记录"));
    EXPECT_FALSE(Log().Recording());
    EXPECT_NE(SettingsText().find("[linelog]\nrecord=\n"), std::string::npos) << SettingsText();
}

// The line's own events are rows of the log, and the status line says what a failed send
// means: the far end closed the connection, a datagram's port is unreachable (连接已中断！), the
// line did not take the frame (发送失败！).
struct Fault {
    const char* name;
    const char* status;
    const char* event;  // how the event's text begins
};
class LineLogFaults : public LineLogTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(LineLogFaults, AFailedSendIsAnEventAndTheStatusSaysSo)
{
    const std::string name = GetParam().name;
    int port = 0;
    int listening = -1;
    std::unique_ptr<ClosedLoopbackPort> closed;
    std::string line = m_line->SlavePath();
    int held = -1;  // the test's own open of the pseudo-terminal's slave
    if (name == "TcpFarEndCloses") {
        listening = BoundLoopbackSocket(SOCK_STREAM, port);
        ASSERT_EQ(::listen(listening, 1), 0);
        line = "tcp://127.0.0.1:" + std::to_string(port);
    } else if (name == "UdpPortUnreachable") {
        closed = std::make_unique<ClosedLoopbackPort>(SOCK_DGRAM);
        line = "udp://127.0.0.1:" + std::to_string(closed->Port());
    } else {
        held = ::open(line.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(held, 0);
    }
    ASSERT_NO_FATAL_FAILURE(StartWith(line));
    if (listening >= 0) {
        // The far end takes the connection and closes it.
        const int accepted = ::accept(listening, nullptr, nullptr);
        ASSERT_GE(accepted, 0);
        ::close(accepted);
        QTest::qWait(50);
    }
    if (held >= 0)
        ::tcflow(held, TCOOFF);  // the line holds everything back, as a far end's XOFF does
    Edit(Ctl::HexText)->setText(QStringLiteral("81 01 06 04 FF"));
    // The first datagram gets the "port unreachable" that the next send finds.
    for (int i = 0; i < 3 && m_errors.isEmpty(); ++i) {
        Click(Ctl::HexSend);
        QTest::qWait(50);
    }
    if (held >= 0) {
        ::tcflow(held, TCOON);
        ::close(held);
    }
    if (listening >= 0)
        ::close(listening);
    ASSERT_FALSE(m_errors.isEmpty());
    EXPECT_EQ(Status(), QString::fromUtf8(GetParam().status));
    EXPECT_EQ(Edit(Ctl::Status)->toolTip(), m_errors.front());
    ASSERT_TRUE(RunUntil([&] { return Events().size() >= 2; })) << ::testing::PrintToString(Events());
    EXPECT_EQ(Events().back(), QString::fromUtf8(GetParam().event) + m_errors.front()) << ::testing::PrintToString(Events());
    // Disconnecting is an event too.
    Click(Ctl::Disconnect);
    ASSERT_TRUE(RunUntil([&] { return Events().size() >= 3; }));
    EXPECT_TRUE(Events().back().startsWith(QStringLiteral("已断开 ") + QString::fromStdString(line))) << Events().back().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, LineLogFaults,
                         ::testing::Values(Fault{"TcpFarEndCloses", "连接已中断！", "线路中断："},
                                           Fault{"UdpPortUnreachable", "连接已中断！", "线路中断："},
                                           Fault{"WriteNotTaken", "发送失败！", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A protocol picked while connected changes the line's speed: a row of its own.
TEST_F(LineLogTest, ASpeedChangeIsAnEvent)
{
    ASSERT_NO_FATAL_FAILURE(StartWith(m_line->SlavePath()));
    CameraMode();
    Pick(Ctl::ProtocolBox, QStringLiteral("PELCO-D"));
    ASSERT_TRUE(RunUntil([&] { return Events().size() >= 2; }));
    EXPECT_EQ(Events().back(), QStringLiteral("线路参数改为 2400,n,8,1"));
    EXPECT_EQ(m_line->Baud(), 2400);
}

}  // namespace
