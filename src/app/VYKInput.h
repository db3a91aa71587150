#pragma once

#include <QDialog>
#include <memory>

#include "util/Password.h"
#include "util/String.h"

namespace Ui {
class TInputForm;
}

class TMainForm;

// The password prompt: a masked edit with a reveal button, Ok (only for a non-blank text) and Abbruch.
// It is shown without a modal loop of its own; InputPassword runs the loop.
class TInputForm : public QDialog
{
    Q_OBJECT

public:
    explicit TInputForm(QWidget* AOwner);
    ~TInputForm() override;

    Ui::TInputForm* Controls() const { return FUi.get(); }

protected:
    void showEvent(QShowEvent* Event) override;
    void changeEvent(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormDeactivate();
    void Button1Click();
    void Button2Click();
    void Edit1Change();
    void Speed1MouseDown();
    void Speed1MouseUp();

    std::unique_ptr<Ui::TInputForm> FUi;
};

// The prompt while it is open, otherwise nullptr.
extern TInputForm* InputForm;

// Asks for the password over Owner, prefilled with Password, while Owner is disabled. True when the
// user confirmed with Ok; Password then holds the text exactly as typed, otherwise it is unchanged.
bool InputPassword(TMainForm* Owner, TPassword& Password);
// The same for opening the file at ForFile, whose name the prompt shows above the field
// ("Passwort für notiz.vyk:", shortened in the middle where it is long).
bool InputPassword(TMainForm* Owner, TPassword& Password, const String& ForFile);

// Asks for Password once more ("Passwort wiederholen:", empty field) before a new password is used.
// True only when the user confirmed and typed the same text; a different text is told to the user.
bool ConfirmPassword(TMainForm* Owner, const String& Password);
