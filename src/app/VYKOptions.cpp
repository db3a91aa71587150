#include "app/VYKOptions.h"

#include <QShowEvent>

#include "app/DialogFrame.h"
#include "app/VYKVariables.h"
#include "formmanager/FormManager.h"
#include "ui_VYKOptions.h"

TOptionsForm* OptionsForm = nullptr;

namespace {
const String DeleteAfterEncryptName = u"DeleteAfterEncrypt";
const String UseSecondFormatName = u"UseSecondFormat";
const String RefuseOriginalFormatName = u"RefuseOriginalFormat";
}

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
    if (!Event->spontaneous()) {
        FormShow();
    }
}

void TOptionsForm::done(int Result)
{
    FormClose(Result);
    QDialog::done(Result);
}

void TOptionsForm::FormShow()
{
    FUi->CheckBox1->setChecked(DeleteAfterEncrypt);
    FUi->CheckBox2->setChecked(UseSecondFormat);
    FUi->CheckBox3->setChecked(RefuseOriginalFormat);
}

void TOptionsForm::FormClose(int Result)
{
    if (Result == QDialog::Accepted) {
        DeleteAfterEncrypt = FUi->CheckBox1->isChecked();
        UseSecondFormat = FUi->CheckBox2->isChecked();
        RefuseOriginalFormat = FUi->CheckBox3->isChecked();
    }
}

void ReadOptions(TFormManager* FormManager)
{
    DeleteAfterEncrypt = FormManager->ReadOption(DeleteAfterEncryptName, DeleteAfterEncrypt);
    UseSecondFormat = FormManager->ReadOption(UseSecondFormatName, UseSecondFormat);
    RefuseOriginalFormat = FormManager->ReadOption(RefuseOriginalFormatName, RefuseOriginalFormat);
}

void WriteOptions(TFormManager* FormManager)
{
    FormManager->WriteOption(DeleteAfterEncryptName, DeleteAfterEncrypt);
    FormManager->WriteOption(UseSecondFormatName, UseSecondFormat);
    FormManager->WriteOption(RefuseOriginalFormatName, RefuseOriginalFormat);
}
