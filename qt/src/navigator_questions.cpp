#include "navigator_questions.h"

#include <QMessageBox>
#include <QPushButton>

namespace sqldb::qt::detail {

LeaveAnswer AskToLeave(QWidget* parent, const QString& what) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("尚未存檔"),
                  QStringLiteral("這一筆的修改尚未存檔。\n%1之前要先存檔嗎?").arg(what),
                  QMessageBox::NoButton, parent);
  QPushButton* save = box.addButton(QStringLiteral("存檔"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("不存檔"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
  save->setObjectName(QStringLiteral("btnAnswerSave"));
  discard->setObjectName(QStringLiteral("btnAnswerDiscard"));
  cancel->setObjectName(QStringLiteral("btnAnswerCancel"));
  box.setDefaultButton(save);
  box.setEscapeButton(cancel);
  box.exec();
  if (box.clickedButton() == save) return LeaveAnswer::Save;
  if (box.clickedButton() == discard) return LeaveAnswer::Discard;
  return LeaveAnswer::Cancel;
}

bool AskToDelete(QWidget* parent, const QString& row) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("刪除"),
                  row.isEmpty() ? QStringLiteral("刪除這一筆?")
                                : QStringLiteral("刪除這一筆?\n%1").arg(row),
                  QMessageBox::NoButton, parent);
  QPushButton* remove = box.addButton(QStringLiteral("刪除"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
  remove->setObjectName(QStringLiteral("btnAnswerDelete"));
  cancel->setObjectName(QStringLiteral("btnAnswerCancel"));
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == remove;
}

}  // namespace sqldb::qt::detail
