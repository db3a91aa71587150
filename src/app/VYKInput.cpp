#include "app/VYKInput.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>
#include <QWindow>

#include "app/DialogFrame.h"
#include "app/DialogOverOwner.h"
#include "app/FileMessage.h"
#include "app/PaintedIcons.h"
#include "app/VYKMain.h"
#include "app/VYKUtils.h"
#include "app/WindowArrange.h"
#include "platform/desktop/Activation.h"
#include "platform/desktop/QtString.h"
#include "ui_VYKInput.h"
#include "util/Utils.h"

TInputForm* InputForm = nullptr;

namespace {

// The password field masks with '*', whatever character the desktop's style would choose.
class TStarMaskStyle : public QProxyStyle
{
public:
    explicit TStarMaskStyle(QWidget* Field) : QProxyStyle(QApplication::style()->name())
    {
        setParent(Field);
        Field->setStyle(this);
    }

    int styleHint(StyleHint Hint, const QStyleOption* Option, const QWidget* Widget,
                  QStyleHintReturn* Return) const override
    {
        if (Hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(Hint, Option, Widget, Return);
    }
};

// A window shown a moment ago (the prompt for a file named at start) is placed by the window manager
// only when it reaches the screen; the prompt is centred over where it ends up.
void WaitUntilOnScreen(const QWidget* Window)
{
    const QWindow* Handle = Window->windowHandle();
    if (Handle == nullptr || Handle->isExposed())
        return;
    const QDeadlineTimer Deadline(1000);
    QEventLoop Loop;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, &Loop, [&] {
        if (Handle->isExposed() || Deadline.hasExpired())
            Loop.quit();
    });
    Poll.start(10);
    Loop.exec();
}

// Forgets the prompt however the prompt ends.
class TPromptForgotten
{
public:
    TPromptForgotten() = default;
    ~TPromptForgotten() { InputForm = nullptr; }
    TPromptForgotten(const TPromptForgotten&) = delete;
    TPromptForgotten& operator=(const TPromptForgotten&) = delete;
};

} // namespace

TInputForm::TInputForm(QWidget* AOwner) : QDialog(AOwner), FUi(std::make_unique<Ui::TInputForm>())
{
    FUi->setupUi(this);
    SetDialogFrame(this);
    setFixedSize(size());
    new TStarMaskStyle(FUi->Edit1);
    FUi->Speed1->setIcon(RevealIcon(palette()));

    connect(FUi->Button1, &QPushButton::clicked, this, &TInputForm::Button1Click);
    connect(FUi->Button2, &QPushButton::clicked, this, &TInputForm::Button2Click);
    connect(FUi->Edit1, &QLineEdit::textChanged, this, &TInputForm::Edit1Change);
    // Any mouse button reveals, so the button's own (left-button) signals are not enough.
    FUi->Speed1->installEventFilter(this);
    FormCreate();
}

TInputForm::~TInputForm() = default;

void TInputForm::FormCreate()
{
    Edit1Change();
}

void TInputForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    FormShow();
}

void TInputForm::changeEvent(QEvent* Event)
{
    QDialog::changeEvent(Event);
    if (Event->type() != QEvent::ActivationChange) {
        return;
    }
    if (isActiveWindow()) {
        FormActivate();
    } else {
        FormDeactivate();
    }
}

bool TInputForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FUi->Speed1) {
        if (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick) {
            Speed1MouseDown();
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            Speed1MouseUp();
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TInputForm::closeEvent(QCloseEvent* Event)
{
    // The close box hides the prompt without confirming it.
    QDialog::closeEvent(Event);
}

void TInputForm::FormShow()
{
    FUi->Edit1->setFocus();
}

void TInputForm::FormActivate()
{
    FUi->Edit1->setFocus();
}

void TInputForm::FormDeactivate()
{
    // Another window of this program took the focus (the main window is disabled meanwhile):
    // take it back so that typing still reaches the prompt.
    QWidget* Active = QApplication::activeWindow();
    if (Active == nullptr || Active == this || !isVisible()) {
        return;
    }
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && !isActiveWindow() && CanActivateWindows()) {
            activateWindow();
        }
    });
}

void TInputForm::Button1Click()
{
    accept();
}

void TInputForm::Button2Click()
{
    reject();
}

void TInputForm::Edit1Change()
{
    FUi->Button1->setEnabled(!IsBlank(FromQString(FUi->Edit1->text())));
}

void TInputForm::Speed1MouseDown()
{
    FUi->Edit1->setEchoMode(QLineEdit::Normal);
}

void TInputForm::Speed1MouseUp()
{
    FUi->Edit1->setEchoMode(QLineEdit::Password);
}

namespace {

// Shows the prompt over Owner with Caption above the field, prefilled with Password, and waits until the
// user answers it: Ok, Abbruch, Escape or the close box. Hiding or minimising a window answers nothing.
bool RunPrompt(TMainForm* Owner, const QString& Caption, TPassword& Password)
{
    // A minimised window would keep the prompt, which belongs to it, out of sight.
    BringToFront(Owner);
    const TOwnerDisabled Scope(Owner);
    const TPromptForgotten Forgotten;

    auto Form = std::make_unique<TInputForm>(Owner);
    InputForm = Form.get();
    // A child of the disabled main window would be disabled with it.
    Form->setEnabled(true);
    if (!Caption.isEmpty())
        Form->Controls()->Label1->setText(Caption);
    Form->Controls()->Edit1->setText(ToQString(Password));
    WaitUntilOnScreen(Owner);
    CentreOver(Form.get(), Owner);
    MakeTransientFor(Form.get(), Owner);
    const TCancelOnOwnerEscape Escape(Owner, Form.get());

    QEventLoop Loop;
    QObject::connect(Form.get(), &QDialog::finished, &Loop, &QEventLoop::quit);
    BringToFront(Form.get());
    if (Form->isVisible())
        Loop.exec();

    const bool Confirmed = Form->result() == QDialog::Accepted;
    if (Confirmed) {
        String Typed = FromQString(Form->Controls()->Edit1->text());
        Password.Take(Typed);
    }
    Form->Controls()->Edit1->clear();
    return Confirmed;
}

} // namespace

bool InputPassword(TMainForm* Owner, TPassword& Password)
{
    return RunPrompt(Owner, QString(), Password);
}

bool InputPassword(TMainForm* Owner, TPassword& Password, const String& ForFile)
{
    if (ForFile.empty())
        return InputPassword(Owner, Password);
    const QString Name = ToQString(ExtractFileName(ForFile));
    // As wide as the field beneath it, the name shortened in its middle where it is long.
    const QFontMetrics Metrics(QApplication::font());
    const QString Shown = Metrics.elidedText(Name, Qt::ElideMiddle, 200);
    return RunPrompt(Owner, QStringLiteral("Passwort für %1:").arg(Shown), Password);
}

bool ConfirmPassword(TMainForm* Owner, const String& Password)
{
    TPassword Again;
    if (!RunPrompt(Owner, QStringLiteral("Passwort wiederholen:"), Again))
        return false;
    const bool Same = Again == Password;
    if (!Same) {
        QMessageBox Box(QMessageBox::Warning, Owner->windowTitle(),
                        QStringLiteral("Die Passwörter stimmen nicht überein."), QMessageBox::Ok, Owner);
        UseOwnButtonCaptions(Box);
        Box.exec();
    }
    return Same;
}
