/*
 * Turns three pieces of state, the switch, the skin name and the loaded content, into the
 * application's style and style sheet. Each setter stores its value and calls Aplica, which works
 * out the whole result again, so the order of the calls does not matter.
 */
#include "components/controles/SkinController.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "platform/runtime/Exceptions.h"

namespace Controles {

namespace {

const QByteArray kEstilo("style:");

void PoeEstilo(const QString &Nome) {
  // An unknown name gives null, and the current style stays.
  if (QStyle *s = QStyleFactory::create(Nome)) QApplication::setStyle(s);
}

}  // namespace

TdxSkinController::TdxSkinController() : estiloPrograma_(QApplication::style()->name()) {}

TdxSkinController::~TdxSkinController() {
  if (useSkins_) {
    // Switched off first so that Aplica takes the branch that restores the program's style.
    useSkins_ = false;
    Aplica();
  }
}

void TdxSkinController::SetSkinName(const QString &Nome) {
  skinName_ = Nome;
  Aplica();
}

void TdxSkinController::SetUseSkins(bool Usa) {
  useSkins_ = Usa;
  Aplica();
}

void TdxSkinController::CarregaUserSkin(const QString &Nome, const QByteArray &Conteudo) {
  // Both checks come before the members are written, so a throw leaves them as they were.
  if (Conteudo.trimmed().isEmpty()) throw runtime::Exception(QStringLiteral("conteúdo vazio"));
  if (Conteudo.startsWith(kEstilo)) {
    const QString estilo = QString::fromUtf8(Conteudo.mid(kEstilo.size()));
    if (!QStyleFactory::keys().contains(estilo, Qt::CaseInsensitive))
      throw runtime::Exception(QStringLiteral("estilo \"") + estilo + QStringLiteral("\" não disponível"));
  }
  nomeUserSkin_ = Nome;
  userSkin_ = Conteudo;
  Aplica();
}

void TdxSkinController::Aplica() {
  auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
  if (!app) return;
  if (!useSkins_ || skinName_ != u"UserSkin" || userSkin_.isEmpty()) {
    PoeEstilo(estiloPrograma_);
    app->setStyleSheet(QString());
  } else if (userSkin_.startsWith(kEstilo)) {
    PoeEstilo(QString::fromUtf8(userSkin_.mid(kEstilo.size())));
    app->setStyleSheet(QString());
  } else {
    PoeEstilo(estiloPrograma_);
    app->setStyleSheet(QString::fromUtf8(userSkin_));
  }
}

}  // namespace Controles
