#include "dialog_fixture.h"

#include "application_environment.h"
#include "brenlo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace {

[[maybe_unused]] ::testing::Environment* const kApplication =
    AddTestApplication("app_tests", {.look = &CBrenloApp::EnableClassicLook});

}  // namespace

std::unique_ptr<PtyLine> DialogTest::NewLine()
{
    return std::make_unique<PtyLine>(PtyLine::Options{.readInBackground = true});
}

void DialogTest::SetUp()
{
    m_folder = std::make_unique<ScratchWorkingDir>();
    m_line = NewLine();
    ASSERT_TRUE(m_line->IsOpen());
}

void DialogTest::TearDown()
{
    m_dialog.reset();
    m_line.reset();
    m_folder.reset();
}

void DialogTest::WriteSettings(const std::string& videoparam, int port)
{
    std::string text;
    if (!videoparam.empty())
        text += "[videoparam]\n" + videoparam + "\n";
    text += "[ports]\nCOM" + std::to_string(port) + "=" + m_line->SlavePath() + "\n";
    ASSERT_TRUE(WriteText("system.ini", text));
}

std::string DialogTest::SettingsText() const
{
    return ReadText("system.ini");
}

void DialogTest::StartDialog(bool messageBoxes)
{
    m_dialog = std::make_unique<CBrenloDlg>();
    if (!messageBoxes)
        m_dialog->SetErrorReporter([this](const QString& message) { m_errors << message; });
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get(), 20000));
}

QComboBox* DialogTest::Combo(int id) const
{
    return qobject_cast<QComboBox*>(Control(id));
}

QLineEdit* DialogTest::Edit(int id) const
{
    return qobject_cast<QLineEdit*>(Control(id));
}

QString DialogTest::Status() const
{
    return Edit(Ctl::Status)->text();
}

void DialogTest::Click(int id)
{
    QWidget* widget = Control(id);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void DialogTest::Press(int id)
{
    QWidget* widget = Control(id);
    QTest::mousePress(widget, Qt::LeftButton, {}, widget->rect().center());
}

void DialogTest::Release(int id)
{
    QWidget* widget = Control(id);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->rect().center());
}

void DialogTest::Pick(int id, const QString& entry)
{
    QComboBox* box = Combo(id);
    const int target = box->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(target, 0) << entry.toStdString();
    box->setFocus();
    for (int guard = 0; box->currentIndex() != target && guard < 20; ++guard)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(box->currentIndex(), target);
}

void DialogTest::StartCameraMode()
{
    Connect();
    ASSERT_EQ(Status(), QStringLiteral("连接成功！"));
    CameraMode();
    // VISCA announces the camera address; the other protocols send nothing.
    if (Combo(Ctl::ProtocolBox)->currentText() == QStringLiteral("VISCA"))
        m_line->Take(4);
    else
        m_line->TakeAll();
}

void DialogTest::PickWithMouse(int id, const QString& entry)
{
    QComboBox* box = Combo(id);
    const int target = box->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(target, 0) << entry.toStdString();
    // A click on the arrow at the right end opens the list.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
    QAbstractItemView* list = box->view();
    ASSERT_TRUE(list->isVisible());
    const QPoint at = list->visualRect(box->model()->index(target, 0)).center();
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_FALSE(list->isVisible());
}

void DialogTest::Wheel(int id, int notches)
{
    QWidget* widget = Control(id);
    const QPoint local = widget->rect().center();
    QWheelEvent event(widget->mapTo(m_dialog.get(), local), widget->mapToGlobal(local), QPoint(),
                      QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    // Spontaneous and to the window, as from the window system: the window hands it to the
    // widget under the pointer, from where it travels up to the first widget that takes it,
    // and focus follows the widgets' wheel policy on the way. (sendEvent would clear the
    // spontaneous mark, so the application's notify is called as QTest does for keys.)
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(m_dialog->windowHandle(), &event);
}

std::optional<DialogTest::MessageBoxSeen> DialogTest::WaitForMessageBox(const QString& picture)
{
    std::optional<MessageBoxSeen> seen;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || seen)
            return;
        seen = MessageBoxSeen{box->windowTitle(), box->text(), {}};
        for (QAbstractButton* button : box->buttons())
            seen->buttons << button->text();
        if (!picture.isEmpty())
            box->grab().save(picture);
        loop.quit();  // ends once the box's own loop has returned
        if (!box->buttons().isEmpty())
            box->buttons().front()->click();
        else
            box->close();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    return seen;
}
