// What the Qt suites share: typing as a person does, answering the next
// modal message box, and where the pictures of each step go.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace sqldb::testing {

inline QString ShotPath(const QString& name) {
  QDir dir(QDir::tempPath() + QStringLiteral("/sqldb-qt-shots"));
  dir.mkpath(QStringLiteral("."));
  return dir.filePath(name + QStringLiteral(".png"));
}

// Types text as key presses (QTest::keyClicks takes ASCII only).
inline void Type(QWidget* widget, const QString& text) {
  for (QChar ch : text) {
    if (ch.unicode() < 0x80) {
      QTest::keyClick(widget, ch.toLatin1());
      continue;
    }
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
    QApplication::sendEvent(widget, &release);
  }
}

// What a dialog showed when it was answered.
struct Dialog {
  bool shown = false;
  QString text;
  QStringList buttons;
  QString defaultButton;
};

// Answers the next modal message box: saves its picture, then presses key
// (Enter takes the default button, Esc the escape button) or clicks the
// button with that text.
inline void AnswerNext(Dialog& seen, const QString& answer, const QString& shot, QWidget* window) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [&seen, answer, shot, window, weak = std::weak_ptr(poll)] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      if (auto again = weak.lock()) QTimer::singleShot(10, [again] { (*again)(); });
      return;
    }
    seen.shown = true;
    seen.text = box->text();
    for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
    if (box->defaultButton()) seen.defaultButton = box->defaultButton()->text();
    box->grab().save(ShotPath(shot));
    if (answer == QStringLiteral("Enter")) {
      QTest::keyClick(box, Qt::Key_Return);
    } else if (answer == QStringLiteral("Esc")) {
      QTest::keyClick(box, Qt::Key_Escape);
    } else {
      for (QAbstractButton* b : box->buttons()) {
        if (b->text() == answer) QTest::mouseClick(b, Qt::LeftButton);
      }
    }
    // The offscreen platform does not give the activation back to the
    // window when a modal box closes, as a window manager does.
    QApplication::setActiveWindow(window);
  };
  QTimer::singleShot(0, [poll] { (*poll)(); });
}

}  // namespace sqldb::testing
