// The navigator's questions, as message boxes in the form's language.
#pragma once

#include <QString>

class QWidget;

namespace sqldb::qt::detail {

enum class LeaveAnswer { Save, Discard, Cancel };

// 「這一筆的修改尚未存檔。」 with 存檔 / 不存檔 / 取消; 存檔 is the default
// (Enter) and Esc cancels: no key press alone throws the changes away.
// what names the step that would lose them ("離開這一筆", "關閉視窗").
LeaveAnswer AskToLeave(QWidget* parent, const QString& what);

// 「刪除這一筆?」 with 刪除 / 取消; 取消 is the default and Esc.
bool AskToDelete(QWidget* parent, const QString& row);

}  // namespace sqldb::qt::detail
