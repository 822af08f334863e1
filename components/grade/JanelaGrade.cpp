/*
 * Presents a bounded run of consecutive view rows as a model of its own, by adding inicio_ to the
 * row of each request. The view's row signals come in pairs: the first of a pair works out the
 * effect in window rows, and the second commits it to inicio_ and linhas_. Completa then brings
 * the window back to its size, and Move slides it without changing that size.
 */
#include "components/grade/JanelaGrade.h"

#include <algorithm>

#include "components/grade/VisaoGrade.h"

namespace cxDBGridZyn {

TJanelaGrade::TJanelaGrade(TVisaoGrade *visao, QObject *parent) : QAbstractTableModel(parent), visao_(visao) {
  connect(visao_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
  connect(visao_, &QAbstractItemModel::modelReset, this, [this] {
    mudando_ = false;
    linhas_ = std::min(Total(), std::max(1, Limite));
    // A window past the new end slides back: a start of 5000 with 3072 rows held, over a view now
    // of 4000, becomes 928.
    inicio_ = std::clamp(inicio_, 0, Total() - linhas_);
    endResetModel();
  });
  // Rows inserted before the window only move it; inside it (or right at its end) they are the
  // window's own, and the window is then trimmed back to its size.
  connect(visao_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex &, int a, int b) {
    mudando_ = true;
    antes_ = 0;
    inserindo_ = false;
    if (a < inicio_) {
      antes_ = b - a + 1;
    } else if (a <= inicio_ + linhas_) {
      inserindo_ = true;
      dentroDe_ = a - inicio_;
      dentroAte_ = b - inicio_;
      beginInsertRows({}, dentroDe_, dentroAte_);
    }
  });
  connect(visao_, &QAbstractItemModel::rowsInserted, this, [this] {
    inicio_ += antes_;
    antes_ = 0;
    if (inserindo_) {
      inserindo_ = false;
      linhas_ += dentroAte_ - dentroDe_ + 1;
      endInsertRows();
    }
    Completa();
  });
  connect(visao_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex &, int a, int b) {
    mudando_ = true;
    // With a window over view rows 100 to 199 and rows 95 to 104 removed, five lie before it, and
    // de and ate give window rows 0 to 4. Afterwards inicio_ and linhas_ are both 95, and Completa
    // makes up the size.
    antes_ = std::max(0, std::min(b, inicio_ - 1) - a + 1);
    const int de = std::max(a, inicio_), ate = std::min(b, inicio_ + linhas_ - 1);
    dentroDe_ = dentroAte_ = -1;
    if (de <= ate) {
      dentroDe_ = de - inicio_;
      dentroAte_ = ate - inicio_;
      beginRemoveRows({}, dentroDe_, dentroAte_);
    }
  });
  connect(visao_, &QAbstractItemModel::rowsRemoved, this, [this] {
    inicio_ -= antes_;
    antes_ = 0;
    if (dentroDe_ >= 0) {
      linhas_ -= dentroAte_ - dentroDe_ + 1;
      dentroDe_ = dentroAte_ = -1;
      endRemoveRows();
    }
    Completa();
  });
  connect(visao_, &QAbstractItemModel::dataChanged, this,
          [this](const QModelIndex &a, const QModelIndex &b, const QList<int> &papeis) {
            // Clipped to the window; a change wholly outside it gives de greater than ate and is
            // not passed on.
            const int de = std::max(a.row(), inicio_) - inicio_, ate = std::min(b.row(), inicio_ + linhas_ - 1) - inicio_;
            if (de <= ate) emit dataChanged(index(de, a.column()), index(ate, b.column()), papeis);
          });
  connect(visao_, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int a, int b) {
    if (o == Qt::Horizontal) return emit headerDataChanged(o, a, b);
    const int de = std::max(a, inicio_) - inicio_, ate = std::min(b, inicio_ + linhas_ - 1) - inicio_;
    if (de <= ate) emit headerDataChanged(o, de, ate);
  });
  linhas_ = std::min(Total(), std::max(1, Limite));
}

int TJanelaGrade::Total() const { return visao_->rowCount(); }

void TJanelaGrade::Completa() {
  const int alvo = std::min(Total(), std::max(1, Limite));
  if (linhas_ == alvo) {
    mudando_ = false;
    return;
  }
  emit Completando();
  if (linhas_ > alvo) {
    beginRemoveRows({}, alvo, linhas_ - 1);
    linhas_ = alvo;
    endRemoveRows();
  }
  // Rows below the window are taken first, and those above make up the rest. With a limit of 100
  // and 150 view rows, a window of 40 from row 100 takes 10 below, then 50 above, and starts at
  // 50.
  if (const int mais = std::min(alvo - linhas_, Total() - inicio_ - linhas_); mais > 0) {
    beginInsertRows({}, linhas_, linhas_ + mais - 1);
    linhas_ += mais;
    endInsertRows();
  }
  if (const int mais = alvo - linhas_; mais > 0) {
    beginInsertRows({}, 0, mais - 1);
    inicio_ -= mais;
    linhas_ += mais;
    endInsertRows();
  }
  // Cleared before Completada, so a listener may already move the window.
  mudando_ = false;
  emit Completada();
}

void TJanelaGrade::Move(int inicio) {
  inicio = std::clamp(inicio, 0, Total() - linhas_);
  const int d = inicio - inicio_;
  if (d == 0) return;
  const int n = linhas_;
  // With no row in common the whole window goes out and comes back.
  if (std::abs(d) >= n) {
    beginRemoveRows({}, 0, n - 1);
    linhas_ = 0;
    endRemoveRows();
    beginInsertRows({}, 0, n - 1);
    inicio_ = inicio;
    linhas_ = n;
    endInsertRows();
  } else if (d > 0) {
    // Moving from 0 to 30 with 100 rows held drops window rows 0 to 29, then adds 70 to 99.
    // inicio_ changes between begin and end, so the kept rows still read the same view rows under
    // their new numbers.
    beginRemoveRows({}, 0, d - 1);
    inicio_ += d;
    linhas_ -= d;
    endRemoveRows();
    beginInsertRows({}, linhas_, n - 1);
    linhas_ = n;
    endInsertRows();
  } else {
    beginRemoveRows({}, n + d, n - 1);
    linhas_ += d;
    endRemoveRows();
    beginInsertRows({}, 0, -d - 1);
    inicio_ += d;
    linhas_ = n;
    endInsertRows();
  }
}

QModelIndex TJanelaGrade::NaVisao(const QModelIndex &i) const {
  return i.isValid() ? visao_->index(inicio_ + i.row(), i.column()) : QModelIndex();
}

int TJanelaGrade::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : linhas_; }

int TJanelaGrade::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : visao_->columnCount(); }

QVariant TJanelaGrade::data(const QModelIndex &index, int role) const { return visao_->data(NaVisao(index), role); }

void TJanelaGrade::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const {
  visao_->multiData(NaVisao(index), roleDataSpan);
}

QVariant TJanelaGrade::headerData(int section, Qt::Orientation orientation, int role) const {
  return visao_->headerData(orientation == Qt::Vertical ? inicio_ + section : section, orientation, role);
}

Qt::ItemFlags TJanelaGrade::flags(const QModelIndex &index) const { return visao_->flags(NaVisao(index)); }

bool TJanelaGrade::setData(const QModelIndex &index, const QVariant &value, int role) {
  return visao_->setData(NaVisao(index), value, role);
}

// The order is handed to the view, so it is not limited to the window's rows.
void TJanelaGrade::sort(int column, Qt::SortOrder order) { visao_->sort(column, order); }

}  // namespace cxDBGridZyn
