#pragma once
// TdxSkinController: the window skin of the whole program. With UseSkins on and SkinName
// "UserSkin", the user skin last loaded applies: a Qt style ("style:<Style>") or a style sheet over
// the program's own style. Otherwise the program's own style and no style sheet, which is also
// what the controller leaves behind when it goes.

#include <QByteArray>
#include <QString>

namespace Controles {

class TdxSkinController {
 public:
  TdxSkinController();
  ~TdxSkinController();
  TdxSkinController(const TdxSkinController &) = delete;
  TdxSkinController &operator=(const TdxSkinController &) = delete;

  QString SkinName() const { return skinName_; }
  void SetSkinName(const QString &Nome);
  bool UseSkins() const { return useSkins_; }
  void SetUseSkins(bool Usa);
  // Takes a skin's content as the user skin; raises runtime::Exception, keeping the skin before,
  // for a style this machine does not have or an empty content.
  void CarregaUserSkin(const QString &Nome, const QByteArray &Conteudo);
  QString UserSkin() const { return nomeUserSkin_; }

 private:
  void Aplica();
  QString skinName_;
  bool useSkins_ = false;
  QString nomeUserSkin_;
  QByteArray userSkin_;
  QString estiloPrograma_;  // the program's own style, put back when skins go off
};

}  // namespace Controles
