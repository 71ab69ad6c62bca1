// The dialog speaks Chinese: the serial layer's reasons worded in the register of the
// window's captions, in the message box after a failed send and in the status line's
// tool-tip, and Qt's own standard texts from Qt's Chinese translation when it is installed.

#include "dialog_fixture.h"

#include "brenlo.h"
#include "chinese_text.h"
#include "loopback.h"
#include "mscomm.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <memory>

namespace {

const QString kCaption = QStringLiteral("Quenvar串口控制调试工具");
const QString kConnected = QStringLiteral("连接成功！");
const QString kFailed = QStringLiteral("连接失败！");
const QString kDisconnected = QStringLiteral("连接已断开！");
const QString kLineLost = QStringLiteral("连接已中断！");

// Every reason the serial layer gives, with the device or line and the system's words kept.
TEST(ChineseText, EveryReasonOfTheSerialLayer)
{
    using F = SerialFault;
    const struct {
        SerialProblem problem;
        const char* expected;
    } cases[] = {
        {{F::None, "/dev/ttyS0", {}, 0, {}}, ""},
        {{F::NoSuchDevice, "/dev/ttyUSB9", {}, 0, {}}, "/dev/ttyUSB9：找不到设备"},
#ifdef __linux__
        {{F::PermissionDenied, "/dev/ttyS1", {}, 0, {}}, "/dev/ttyS1：无权限（请将用户加入 dialout 组）"},
#endif
        {{F::Busy, "/dev/ttyS1", {}, 0, {}}, "/dev/ttyS1：端口被其他程序占用"},
        {{F::NotSerial, "/tmp/notes.txt", {}, 0, {}}, "/tmp/notes.txt：不是串口，或不支持所需的串口参数"},
        {{F::CannotOpen, "/dev/ttyS1", "Unknown error 99", 0, {}}, "/dev/ttyS1：无法打开（Unknown error 99）"},
        {{F::BadLineAddress, "ftp://x", "unknown scheme \"ftp\"", 0, {}},
         "ftp://x：不是设备路径，也不是可识别的线路地址（unknown scheme \"ftp\"）"},
        {{F::ConnectionRefused, "tcp://127.0.0.1:4001", {}, 0, {}}, "tcp://127.0.0.1:4001：连接被拒绝"},
        {{F::HostNotFound, "tcp://camera-rack:4001", {}, 0, {}}, "tcp://camera-rack:4001：找不到主机"},
        {{F::NoAnswer, "tcp://10.0.0.9:4001", {}, 3, {}}, "tcp://10.0.0.9:4001：3 秒内无应答"},
        {{F::SettingsRefused, "rfc2217://127.0.0.1:4002", {}, 0, {}},
         "rfc2217://127.0.0.1:4002：服务器不允许设置串口参数"},
        {{F::SettingsRefused, "rfc2217://127.0.0.1:4002", "2400,n,8,1", 0, {}},
         "rfc2217://127.0.0.1:4002：服务器不允许设置串口参数“2400,n,8,1”"},
        {{F::NotOpen, "/dev/ttyS0", {}, 0, {}}, "发送失败：串口未打开"},
        {{F::DeviceRemoved, "/dev/pts/1", "Input/output error", 0, {}},
         "/dev/pts/1 发送失败：设备已移除或无响应（Input/output error）"},
        {{F::NotTaken, "/dev/ttyUSB0", {}, 500, {}}, "/dev/ttyUSB0 发送失败：设备不接收数据（500 毫秒内未送出）"},
        {{F::WriteFailed, "/dev/ttyUSB0", "Broken pipe", 0, {}}, "/dev/ttyUSB0 发送失败（Broken pipe）"},
        {{F::ConnectionClosed, "tcp://127.0.0.1:4001", {}, 0, {}}, "tcp://127.0.0.1:4001 发送失败：对方已关闭连接"},
        {{F::PortUnreachable, "udp://127.0.0.1:52381", {}, 0, {}},
         "udp://127.0.0.1:52381 发送失败：对方回应端口不可达"},
        {{F::NotViscaMessages, "visca://127.0.0.1:52381", {}, 0, {}},
         "无法向 visca://127.0.0.1:52381 发送：此线路只传送 VISCA 消息（8x … FF），未发送任何数据"},
        {{F::BadLineSettings, {}, "9600,x,8,1", 0, "the parity must be one of the letters n (none), e (even), o (odd), m (mark) or s (space)."},
         "串口参数“9600,x,8,1”无法使用：应为 波特率,校验位,数据位,停止位，例如“9600,n,8,1”"},
        {{F::SettingsNotAccepted, "/dev/ttyUSB0", "2400,n,5,2", 0, "Invalid argument"},
         "/dev/ttyUSB0 不接受串口参数“2400,n,5,2”（Invalid argument）"},
        {{F::BadPortNumber, {}, {}, 256, {}}, "端口号 256 不存在：端口编号为 1 至 255"},
        {{F::BadOutBufferCount, {}, {}, 3, {}}, "发送缓冲区只能清空（计数 0），不能设为 3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChineseText(c.problem).toStdString(), c.expected) << static_cast<int>(c.problem.fault);
}

TEST(ChineseText, AReasonWithoutItsDetailsStillSaysWhatHappened)
{
    EXPECT_EQ(ChineseText({SerialFault::NoSuchDevice, {}, {}, 0, {}}).toStdString(), "串口：找不到设备");
    EXPECT_EQ(ChineseText({SerialFault::DeviceRemoved, "/dev/pts/1", {}, 0, {}}).toStdString(),
              "/dev/pts/1 发送失败：设备已移除或无响应");
}

bool QtTranslationInstalled()
{
    return QFile::exists(CBrenloApp::QtTranslationsFolder() + QStringLiteral("/qtbase_zh_CN.qm"));
}

QString PasteEntryOf(QLineEdit* edit)
{
    const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    for (QAction* action : menu->actions())
        if (action->text().contains(QStringLiteral("Ctrl+V")))
            return action->text();
    return {};
}

// The program as main() runs it: with Qt's translation the edit fields' menu reads 粘贴; without
// the file the program starts all the same, with Qt's English texts.
TEST_F(DialogTest, StartsWithQtsChineseTextsAndWithoutThemWhenTheFileIsMissing)
{
    const QTemporaryDir emptyFolder;
    const struct {
        QString folder;
        bool loads;
        const char* paste;
    } cases[] = {
        {CBrenloApp::QtTranslationsFolder(), true, "粘贴(&P)"},
        {emptyFolder.path(), false, "&Paste"},
    };
    WriteSettings("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        if (c.folder == CBrenloApp::QtTranslationsFolder() && !QtTranslationInstalled()) {
            ADD_FAILURE() << "qtbase_zh_CN.qm is not installed (qt6-translations-l10n)";
            continue;
        }
        EXPECT_EQ(CBrenloApp(c.folder).LoadQtTranslation(), c.loads);

        QString caption, status, paste;
        QTimer watcher;
        watcher.setInterval(20);
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<CBrenloDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            caption = dialog->windowTitle();
            status = qobject_cast<QLineEdit*>(dialog->Control(Ctl::Status))->text();
            paste = PasteEntryOf(qobject_cast<QLineEdit*>(dialog->Control(Ctl::HexText)));
            static_cast<QPushButton*>(dialog->Control(Ctl::Exit))->click();
        });
        watcher.start();
        QTimer::singleShot(30000, &watcher, [] {  // never hang on a dialog that does not close
            if (QWidget* modal = QApplication::activeModalWidget())
                modal->close();
        });
        {
            CBrenloApp program(c.folder);
            EXPECT_FALSE(program.InitInstance());
        }
        watcher.stop();
        EXPECT_EQ(caption, kCaption);
        EXPECT_EQ(status, QStringLiteral("请连接串口!"));
        EXPECT_TRUE(paste.startsWith(QString::fromUtf8(c.paste))) << paste.toStdString();
    }
}

// The settings folder of --user-settings that cannot be made is said before the dialog, yet
// after the program's look and Qt's translation are in place: in Chinese, with Qt's 确定, in
// the classic look (the test starts from another one).
TEST_F(DialogTest, ASettingsFolderThatCannotBeMadeIsSaidInChineseInTheProgramsLook)
{
    ASSERT_TRUE(QtTranslationInstalled()) << "qtbase_zh_CN.qm is not installed (qt6-translations-l10n)";
    const QTemporaryDir home;
    const QString plain = home.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(WriteText(plain.toStdString(), "not a folder\n"));
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", plain.toUtf8());
    const auto restore = qScopeGuard([&] {
        if (hadXdg)
            qputenv("XDG_CONFIG_HOME", xdg);
        else
            qunsetenv("XDG_CONFIG_HOME");
        CBrenloApp::EnableClassicLook();
    });
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QString text, look;
    QStringList buttons;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        text = box->text();
        look = box->style()->name();
        for (QAbstractButton* button : box->buttons())
            buttons << button->text();
        box->buttons().front()->click();
    });
    watcher.start();
    QTimer::singleShot(30000, &watcher, [] {  // never hang on a box that does not close
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    CBrenloApp program;
    program.UseUserSettings();
    EXPECT_FALSE(program.InitInstance());
    watcher.stop();
    EXPECT_EQ(program.ExitStatus(), 1);
    EXPECT_EQ(text, QStringLiteral("无法启动：无法创建配置文件夹 %1/brenlo：该位置已有同名文件，不是文件夹").arg(plain));
    EXPECT_EQ(buttons, QStringList{QStringLiteral("确定")});
    EXPECT_EQ(look, QStringLiteral("windows"));
}

// A pulled adapter: the message box says so in Chinese with Qt's 确定 button, and the status
// line keeps its text while its tool-tip names the failure until the next connect.
TEST_F(DialogTest, FailedSendIsShownInChineseAndNamedByTheStatusToolTipUntilTheNextConnect)
{
    ASSERT_TRUE(QtTranslationInstalled()) << "qtbase_zh_CN.qm is not installed (qt6-translations-l10n)";
    CBrenloApp program;
    ASSERT_TRUE(program.LoadQtTranslation());
    WriteSettings("ytxy=VISCA");
    ASSERT_NO_FATAL_FAILURE(StartDialog(true));
    ASSERT_NO_FATAL_FAILURE(StartCameraMode());

    m_line->Pull();
    Press(Ctl::UpLeft);
    const auto box = WaitForMessageBox();
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->caption, kCaption);
    const QString reason = QString::fromStdString(m_line->SlavePath()) + QStringLiteral(" 发送失败：设备已移除或无响应（");
    EXPECT_TRUE(box->text.startsWith(reason)) << box->text.toStdString();
    EXPECT_TRUE(box->text.endsWith(QStringLiteral("）")) && box->text.size() > reason.size() + 1)
        << "the system's own words are kept: " << box->text.toStdString();
    EXPECT_EQ(box->buttons, QStringList{QStringLiteral("确定")});
    // The status line itself says the line was lost; the tool-tip says why.
    EXPECT_EQ(Status(), kLineLost);
    EXPECT_EQ(Edit(Ctl::Status)->toolTip(), box->text);

    // The release fails the same way; the tool-tip stays through the disconnect.
    Release(Ctl::UpLeft);
    ASSERT_TRUE(WaitForMessageBox().has_value());
    m_line = NewLine();
    WriteSettings("ytxy=VISCA");
    Click(Ctl::Disconnect);
    EXPECT_EQ(Status(), kDisconnected);
    EXPECT_EQ(Edit(Ctl::Status)->toolTip(), box->text);
    Connect();
    EXPECT_EQ(Status(), kConnected);
    EXPECT_EQ(Edit(Ctl::Status)->toolTip(), QString());
}

// Why a connect failed is the status line's tool-tip, in the dialog's words.
TEST_F(DialogTest, FailedConnectToolTipNamesTheDeviceAndTheReason)
{
    WriteSettings("");
    CMSComm holder;  // another program holding the line
    holder.SetCommPort(3);
    holder.SetPortOpen(true);
    ASSERT_TRUE(holder.GetPortOpen()) << holder.GetOpenError();
    const std::string missing = MissingDevice();
    QFile notSerial(QStringLiteral("notes.txt"));
    ASSERT_TRUE(notSerial.open(QIODevice::WriteOnly));
    notSerial.close();
    const std::string notSerialPath = QDir::current().filePath(QStringLiteral("notes.txt")).toStdString();
    const ClosedLoopbackPort closed;
    ASSERT_GT(closed.Port(), 0);
    const std::string refused = "tcp://127.0.0.1:" + std::to_string(closed.Port());

    const struct {
        std::string device;
        std::string toolTip;
        bool whole;  // else the tool-tip begins so and goes on with what is wrong, in parentheses
    } cases[] = {
        {missing, missing + "：找不到设备", true},
        {m_line->SlavePath(), m_line->SlavePath() + "：端口被其他程序占用", true},
        {notSerialPath, notSerialPath + "：不是串口，或不支持所需的串口参数", true},
        {"ftp://camera:21", "ftp://camera:21：不是设备路径，也不是可识别的线路地址（", false},
        {refused, refused + "：连接被拒绝", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        QFile file(QStringLiteral("system.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(("[ports]\nCOM3=" + c.device + "\n").c_str());
        file.close();
        ASSERT_NO_FATAL_FAILURE(StartDialog());
        Connect();
        EXPECT_EQ(Status(), kFailed);
        const std::string toolTip = Edit(Ctl::Status)->toolTip().toStdString();
        if (c.whole)
            EXPECT_EQ(toolTip, c.toolTip);
        else
            EXPECT_TRUE(toolTip.rfind(c.toolTip, 0) == 0 && toolTip.size() > c.toolTip.size()) << toolTip;
        EXPECT_TRUE(m_errors.isEmpty());
        m_dialog.reset();
    }
}

// The window with the status line's tool-tip shown over it, as the operator sees it when the
// pointer rests on the status line.
QImage WindowWithStatusToolTip(QWidget* window, QWidget* status)
{
    const QPoint at = status->mapToGlobal(status->rect().center());
    QToolTip::showText(at, status->toolTip(), status);
    QWidget* tip = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    QImage image = window->grab().toImage();
    if (tip) {
        const QPoint offset = tip->pos() - window->mapToGlobal(QPoint(0, 0));
        QImage both(image.size().expandedTo(QSize(offset.x() + tip->width(), offset.y() + tip->height())),
                    QImage::Format_RGB32);
        both.fill(Qt::darkGray);
        QPainter painter(&both);
        painter.drawImage(0, 0, image);
        painter.drawPixmap(offset, tip->grab());
        painter.end();
        image = both;
    }
    QToolTip::hideText();
    return image;
}

// Pictures of the Chinese reasons for a look by eye: the failed-connect tool-tip, and the
// message box and tool-tip after a failed send.
TEST_F(DialogTest, ScreenshotsOfTheReasons)
{
    CBrenloApp program;
    program.LoadQtTranslation();
    const QString folder = QStringLiteral(BRENLO_SCREENSHOT_DIR);
    QDir().mkpath(folder);

    ASSERT_TRUE(WriteText("system.ini", "[ports]\nCOM3=" + MissingDevice() + "\n"));
    ASSERT_NO_FATAL_FAILURE(StartDialog(true));
    Connect();
    EXPECT_TRUE(WindowWithStatusToolTip(m_dialog.get(), Control(Ctl::Status)).save(folder + "/failed_connect_tooltip.png"));
    m_dialog.reset();

    WriteSettings("ytxy=VISCA");
    ASSERT_NO_FATAL_FAILURE(StartDialog(true));
    Connect();
    m_line->Pull();
    Click(Ctl::AirConOn);
    ASSERT_TRUE(WaitForMessageBox(folder + "/failed_send_box.png").has_value());
    EXPECT_TRUE(WindowWithStatusToolTip(m_dialog.get(), Control(Ctl::Status)).save(folder + "/failed_send_tooltip.png"));
}

}  // namespace
