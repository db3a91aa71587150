/*
 * Carries the process-wide options between the globals, the dialog's controls and the form
 * manager's option store. Showing the dialog fills its controls from the globals, and only an
 * accepted close copies them back. ReadOptions and WriteOptions move the globals from and to the
 * store, so a change made in the dialog is stored only by a later WriteOptions.
 */
#include "app/VYKOptions.h"

#include <QShowEvent>
#include <algorithm>
#include <exception>

#include "app/DialogFrame.h"
#include "app/VYKVariables.h"
#include "formmanager/FormManager.h"
#include "ui_VYKOptions.h"

TOptionsForm* OptionsForm = nullptr;

namespace {
// Reading and writing share these names; under a changed name the value stored before would no
// longer be found.
const String DeleteAfterEncryptName = u"DeleteAfterEncrypt";
const String UseSecondFormatName = u"UseSecondFormat";
const String RefuseOriginalFormatName = u"RefuseOriginalFormat";
const String LockAfterSecondsName = u"LockAfterSeconds";
const String ClipboardClearSecondsName = u"ClipboardClearSeconds";
} // namespace

TOptionsForm::TOptionsForm(QWidget* AOwner) : QDialog(AOwner), FUi(std::make_unique<Ui::TOptionsForm>())
{
    FUi->setupUi(this);
    SetDialogFrame(this);
    setFixedSize(size());
    FormCreate();
}

TOptionsForm::~TOptionsForm()
{
    FormDestroy();
}

void TOptionsForm::FormCreate() {}

void TOptionsForm::FormDestroy() {}

void TOptionsForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // A spontaneous show comes from the window system, as when a minimised window returns;
    // refilling the controls then would throw away edits not yet accepted.
    if (!Event->spontaneous()) {
        FormShow();
    }
}

void TOptionsForm::done(int Result)
{
    // Ok, Abbruch and the close box all end in done, so the controls are taken over here, before
    // the base class hides the dialog.
    FormClose(Result);
    QDialog::done(Result);
}

void TOptionsForm::FormShow()
{
    FUi->CheckBox1->setChecked(DeleteAfterEncrypt);
    FUi->CheckBox2->setChecked(UseSecondFormat);
    FUi->CheckBox3->setChecked(RefuseOriginalFormat);
    // Rounded up, so that a short time does not look like 0: 600 seconds give 10, 90 give 2, 1
    // gives 1.
    FUi->SpinEdit1->setValue((LockAfterSeconds + 59) / 60);
}

void TOptionsForm::FormClose(int Result)
{
    if (Result == QDialog::Accepted) {
        DeleteAfterEncrypt = FUi->CheckBox1->isChecked();
        UseSecondFormat = FUi->CheckBox2->isChecked();
        RefuseOriginalFormat = FUi->CheckBox3->isChecked();
        // Minutes in the dialog; a time set in seconds in the settings stays as it is unless changed here.
        if (FUi->SpinEdit1->value() != (LockAfterSeconds + 59) / 60) {
            // With 90 seconds set the box holds 2: accepting 2 leaves the 90, accepting 3 stores
            // 180.
            LockAfterSeconds = FUi->SpinEdit1->value() * 60;
        }
    }
}

void ReadOptions(TFormManager* FormManager)
{
    // Each option on its own: one stored with the wrong type keeps its value and takes no other with it.
    // The first such error goes to the caller once every option is read.
    std::exception_ptr FirstError;
    const auto Read = [&](const String& Name, auto& Value) {
        try {
            // A throw comes before the assignment, so the option keeps the value it also passes as
            // its default.
            Value = FormManager->ReadOption(Name, Value);
        } catch (const ERegistryException&) {
            if (!FirstError)
                FirstError = std::current_exception();
        }
    };
    Read(DeleteAfterEncryptName, DeleteAfterEncrypt);
    Read(UseSecondFormatName, UseSecondFormat);
    Read(RefuseOriginalFormatName, RefuseOriginalFormat);
    Read(LockAfterSecondsName, LockAfterSeconds);
    Read(ClipboardClearSecondsName, ClipboardClearSeconds);
    // Negative times become 0 before the rethrow, so this holds even when an option could not be
    // read.
    LockAfterSeconds = std::max(0, LockAfterSeconds);
    ClipboardClearSeconds = std::max(0, ClipboardClearSeconds);
    if (FirstError)
        std::rethrow_exception(FirstError);
}

void WriteOptions(TFormManager* FormManager)
{
    FormManager->WriteOption(DeleteAfterEncryptName, DeleteAfterEncrypt);
    FormManager->WriteOption(UseSecondFormatName, UseSecondFormat);
    FormManager->WriteOption(RefuseOriginalFormatName, RefuseOriginalFormat);
    FormManager->WriteOption(LockAfterSecondsName, LockAfterSeconds);
    FormManager->WriteOption(ClipboardClearSecondsName, ClipboardClearSeconds);
}
