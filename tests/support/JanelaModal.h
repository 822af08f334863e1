#pragma once
// Answers a modal window of class T as soon as it shows: the tests drive the real forms, and the
// answer runs from the event loop that the form's exec() spins.
#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

template <class T>
void NaJanelaModal(std::function<void(T *)> acao) {
  auto tentativa = std::make_shared<std::function<void()>>();
  *tentativa = [acao, tentativa] {
    if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
      acao(w);
      return;
    }
    QTimer::singleShot(5, *tentativa);
  };
  QTimer::singleShot(0, *tentativa);
}
