// The line log through its window: the real dialog sends to brenlo-monitor --answer playing
// the camera, on a pseudo-terminal and over VISCA over IP, and the window shows each frame
// and each answer, judged against the frame it answers. The expected answers come from what
// the monitor printed that it wrote.

#include "dialog_fixture.h"

#include "child_process.h"
#include "line_log.h"
#include "line_log_window.h"
#include "monitor_output.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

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
        while (answers.size() < count) {
            const auto line = m_process->ReadLine();
            if (!line)
                break;
            const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(*line)).object();
            if (o["answer"].toBool())
                answers.push_back(o);
        }
        return answers;
    }

private:
    std::unique_ptr<ChildProcess> m_process;
    std::string m_line;
};

class LineLogTest : public DialogTest {
protected:
    void StartWith(const std::string& line, const std::string& protocol = "VISCA")
    {
        ASSERT_TRUE(WriteText("system.ini", "[videoparam]\nytxy=" + protocol + "\n[ports]\nCOM3=" + line + "\n"));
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

    // The rows the window shows, as "direction|bytes|verdict".
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> rows;
        for (int r = 0; r < Rows(); ++r)
            rows.push_back((Cell(r, CLineLog::DirectionColumn) + '|' + Cell(r, CLineLog::BytesColumn) + '|'
                            + Cell(r, CLineLog::VerdictColumn)).toStdString());
        return rows;
    }
    bool ShownUntil(const std::vector<std::string>& expected)
    {
        return RunUntil([&] { return Shown() == expected; });
    }

    void SavePicture(const char* name)
    {
        QDir().mkpath(QStringLiteral(BRENLO_SCREENSHOT_DIR));
        m_dialog->LineLogWindow()->grab().save(QStringLiteral(BRENLO_SCREENSHOT_DIR "/") + QString::fromLatin1(name));
    }

    // Presses a button of the log window and, when it opens a file dialog, answers it with `path`.
    void PressWindowButton(const QString& text, const QString& path = {})
    {
        QPushButton* button = nullptr;
        for (QPushButton* b : m_dialog->LineLogWindow()->findChildren<QPushButton*>())
            if (b->text() == text)
                button = b;
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!files || !files->isVisible())
                return;
            // As the operator does: the whole path typed into the name field, then Save.
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name)
                return;
            name->setText(path);
            QMetaObject::invokeMethod(files, "accept");
        });
        answer.start();
        // Never held in a dialog that does not close.
        QTimer::singleShot(20000, &answer, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
    }
};

const QString kSent = QStringLiteral("发送");
const QString kReceived = QStringLiteral("接收");

// Each route: the camera's ACK and completion for the right frame, its error with its meaning
// when it refuses, and no answer within the reply time from a camera that says nothing.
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
    ASSERT_TRUE(RunUntil([&] { return Rows() >= 2; })) << ::testing::PrintToString(Shown());
    Click(Ctl::AutoFocus);
    RunUntil([&] { return Rows() >= 5 && Cell(2, CLineLog::VerdictColumn).startsWith(QStringLiteral("完成")); });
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
    for (int i = 0; i < 3; ++i) {
        const int row = i == 0 ? 1 : i + 2;
        EXPECT_EQ(Cell(row, CLineLog::BytesColumn), wrote[i]["bytes"].toString());
        EXPECT_TRUE(Cell(row, CLineLog::MeaningColumn).startsWith(wrote[i]["meaning"].toString()))
            << Cell(row, CLineLog::MeaningColumn).toStdString();
    }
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
    ASSERT_TRUE(RunUntil([&] { return Rows() >= 2; })) << ::testing::PrintToString(Shown());
    // The click pair's move and its stop, each refused ("not executable"). The move's answer
    // is taken in at the latest when the stop goes.
    Click(Ctl::FocusPlus);
    const bool answered = RunUntil([&] {
        return Rows() >= 6 && !Cell(4, CLineLog::VerdictColumn).startsWith(QStringLiteral("等待"));
    });
    const auto rows = Shown();
    ASSERT_TRUE(answered) << ::testing::PrintToString(rows);
    ASSERT_EQ(rows.size(), 6u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[2].rfind("发送|81 01 04 08 03 FF|错误 ", 0), 0u) << rows[2];
    EXPECT_EQ(rows[4].rfind("发送|81 01 04 08 00 FF|错误 ", 0), 0u) << rows[4];
    for (const int r : {3, 5}) {
        const QString bytes = Cell(r, CLineLog::BytesColumn);
        EXPECT_TRUE(bytes.startsWith(QStringLiteral("90 6")) && bytes.endsWith(QStringLiteral(" 41 FF"))) << rows[r];
        EXPECT_EQ(Cell(r, CLineLog::VerdictColumn), QStringLiteral("错误"));
        EXPECT_TRUE(Cell(r, CLineLog::MeaningColumn).contains(QStringLiteral("not executable")))
            << Cell(r, CLineLog::MeaningColumn).toStdString();
    }
    // Coloured: an error apart from a completion, and both apart from what is not judged.
    const auto background = [&](int row) { return View()->model()->index(row, CLineLog::BytesColumn).data(Qt::BackgroundRole); };
    EXPECT_TRUE(background(3).isValid());
    EXPECT_NE(background(3), background(1));
    SavePicture((std::string("line_log_error_") + GetParam().name + ".png").c_str());
}

TEST_P(LineLogRoutes, NoAnswerWithinTheReplyTime)
{
    // Two seconds from each frame to its answer: past the reply time.
    Monitor camera([] {
        auto a = GetParam().monitor;
        for (const char* more : {"--answer", "--answer-delay", "2000"})
            a.push_back(more);
        return a;
    }());
    ASSERT_NO_FATAL_FAILURE(StartWith(camera.Line()));
    Edit(Ctl::HexText)->setText(QStringLiteral("81 01 06 04 FF"));
    Click(Ctl::HexSend);
    ASSERT_TRUE(ShownUntil({"发送|81 01 06 04 FF|无应答（1000 毫秒内）"})) << ::testing::PrintToString(Shown());
    const QModelIndex none = View()->model()->index(0, CLineLog::VerdictColumn);
    EXPECT_TRUE(none.data(Qt::BackgroundRole).isValid());
    // What comes later is still shown, as an answer to nothing still asked.
    ASSERT_TRUE(RunUntil([&] { return Rows() >= 3; })) << ::testing::PrintToString(Shown());
    EXPECT_EQ(Shown()[1], "接收|90 41 FF|ACK");
    EXPECT_EQ(Shown()[2], "接收|90 51 FF|完成");
    EXPECT_EQ(Shown()[0], "发送|81 01 06 04 FF|无应答（1000 毫秒内）");
}

INSTANTIATE_TEST_SUITE_P(Lines, LineLogRoutes,
                         ::testing::Values(Route{"pty", {"--virtual"}}, Route{"viscaip", {"--listen", "visca-ip:0"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes that fit no frame show as hex, apart from the frames around them; the window saves
// what it shows as text and as JSON lines that read as the monitor's own records.
TEST_F(LineLogTest, GarbageAsHexAndTheSavedLogReadsAsTheMonitorsJson)
{
    ASSERT_NO_FATAL_FAILURE(StartWith(m_line->SlavePath(), "PELCO-D"));
    // PELCO-D frames ask nothing.
    CameraMode();
    Press(Ctl::ZoomPlus);
    Release(Ctl::ZoomPlus);
    ASSERT_EQ(m_line->Take(14), "FF 01 00 20 00 00 21 FF 01 00 00 00 00 01");
    Edit(Ctl::HexText)->setText(QStringLiteral("81 09 04 47 FF"));
    Click(Ctl::HexSend);
    ASSERT_EQ(m_line->Take(5), "81 09 04 47 FF");
    ASSERT_TRUE(m_line->Write("55 AA 00 90 50 01 02 03 04 FF"));
    RunUntil([&] { return Rows() >= 5; });
    const auto rows = Shown();
    ASSERT_EQ(rows.size(), 5u) << ::testing::PrintToString(rows);
    EXPECT_EQ(rows[0], "发送|FF 01 00 20 00 00 21|无需应答");
    EXPECT_EQ(rows[1], "发送|FF 01 00 00 00 00 01|无需应答");
    EXPECT_EQ(rows[2].rfind("发送|81 09 04 47 FF|已应答 ", 0), 0u) << rows[2];
    EXPECT_EQ(rows[3], "接收|55 AA 00|");
    EXPECT_EQ(rows[4], "接收|90 50 01 02 03 04 FF|应答");
    EXPECT_EQ(Cell(3, CLineLog::ProtocolColumn), QStringLiteral("UNKNOWN"));
    EXPECT_TRUE(View()->model()->index(3, CLineLog::BytesColumn).data(Qt::ForegroundRole).isValid());
    // The zoom position read value by value, as the monitor reads it.
    EXPECT_TRUE(Cell(4, CLineLog::MeaningColumn).contains(QStringLiteral("0x1234"))) << Cell(4, CLineLog::MeaningColumn).toStdString();
    SavePicture("line_log_garbage.png");

    const QString json = QDir::current().filePath(QStringLiteral("log.jsonl"));
    const QString text = QDir::current().filePath(QStringLiteral("log.txt"));
    PressWindowButton(QStringLiteral("保存 JSON..."), json);
    PressWindowButton(QStringLiteral("保存文本..."), text);
    QFile file(json);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 6);  // five records, each ending in a newline
    EXPECT_TRUE(lines[5].isEmpty());
    const char* const bytes[] = {"FF 01 00 20 00 00 21", "FF 01 00 00 00 00 01", "81 09 04 47 FF", "55 AA 00", "90 50 01 02 03 04 FF"};
    const char* const protocols[] = {"PELCO-D", "PELCO-D", "VISCA", "UNKNOWN", "VISCA"};
    for (int i = 0; i < 5; ++i) {
        QJsonParseError error{};
        const QJsonObject o = QJsonDocument::fromJson(lines[i], &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].toStdString();
        for (const char* key : {"time_s", "gap_ms", "protocol", "bytes", "checks", "meaning"})
            EXPECT_TRUE(o.contains(QLatin1String(key))) << key << " in " << lines[i].toStdString();
        EXPECT_EQ(o["bytes"].toString().toStdString(), bytes[i]);
        EXPECT_EQ(o["protocol"].toString().toStdString(), protocols[i]);
        EXPECT_EQ(o["meaning"].toString(), Cell(i, CLineLog::MeaningColumn).left(o["meaning"].toString().size()));
        EXPECT_EQ(o["sent"].toBool(), i < 3);
    }
    const auto record = [&](int i) { return QJsonDocument::fromJson(lines[i]).object(); };
    EXPECT_TRUE(record(0)["gap_ms"].isNull());
    EXPECT_TRUE(record(0)["checks"].toArray().first().toObject()["ok"].toBool());
    EXPECT_EQ(record(1)["verdict"].toString(), QStringLiteral("no answer expected"));
    EXPECT_EQ(record(2)["verdict"].toString(), QStringLiteral("answer"));
    EXPECT_GT(record(2)["round_trip_ms"].toDouble(), 0.0);
    EXPECT_FALSE(record(3).contains("verdict"));

    QFile saved(text);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QStringList textLines = QString::fromUtf8(saved.readAll()).split('\n');
    ASSERT_EQ(textLines.size(), 6);
    EXPECT_TRUE(textLines[2].startsWith(kSent)) << textLines[2].toStdString();
    EXPECT_TRUE(textLines[3].startsWith(kReceived) && textLines[3].contains(QStringLiteral("UNKNOWN   55 AA 00")))
        << textLines[3].toStdString();

    // Copy without a selection takes every row; clear empties the window.
    PressWindowButton(QStringLiteral("复制"));
    EXPECT_EQ(QApplication::clipboard()->text(), textLines.join('\n'));
    PressWindowButton(QStringLiteral("清除"));
    EXPECT_EQ(Rows(), 0);
    ASSERT_TRUE(m_line->Write("90 41 FF"));
    ASSERT_TRUE(ShownUntil({"接收|90 41 FF|ACK"})) << ::testing::PrintToString(Shown());
    EXPECT_EQ(Cell(0, CLineLog::GapColumn), QStringLiteral("-"));
}

// A completion counts for the command whose ACK named its socket: one from another socket (the
// answer to some other command) is shown as a completion of its own and leaves the command
// waiting for its own, as brenlo-send judges it.
TEST_F(LineLogTest, ACompletionFromAnotherSocketLeavesTheCommandWaiting)
{
    ASSERT_NO_FATAL_FAILURE(StartWith(m_line->SlavePath()));
    Edit(Ctl::HexText)->setText(QStringLiteral("81 01 04 07 02 FF"));
    Click(Ctl::HexSend);
    ASSERT_EQ(m_line->Take(6), "81 01 04 07 02 FF");
    ASSERT_TRUE(m_line->Write("90 41 FF 90 52 FF"));
    ASSERT_TRUE(ShownUntil({"发送|81 01 04 07 02 FF|已收到 ACK，等待完成", "接收|90 41 FF|ACK", "接收|90 52 FF|完成"}))
        << ::testing::PrintToString(Shown());
    ASSERT_TRUE(m_line->Write("90 51 FF"));
    ASSERT_TRUE(RunUntil([&] { return Rows() == 4 && Cell(0, CLineLog::VerdictColumn).startsWith(QStringLiteral("完成 ")); }))
        << ::testing::PrintToString(Shown());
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

}  // namespace
