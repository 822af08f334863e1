#pragma once
// TFrame: a named, reusable part of a window (a panel of controls dropped into several forms).
// What it adds is its identity: grids inside it keep their layouts under the frame's own name,
// not the window's, so one frame shows the same layout in every form that holds it.

#include <QWidget>

namespace Frame {

class TFrame : public QWidget {
 public:
  explicit TFrame(const QString &Nome, QWidget *parent = nullptr) : QWidget(parent) { setObjectName(Nome); }
};

}  // namespace Frame
