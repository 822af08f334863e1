#pragma once
// A prepared mail message as the system's mail senders build it: addresses, subject, body and
// parts (text parts and file attachments, in order). Plain data: sending it is TEmailQuorObject's
// job, and an attachment's file is read only when the message goes out.
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace EmailQuor {

struct TEnderecoEmail {
  QString Address;
  QString Name;  // display name; may be empty
};

struct TParteEmail {
  bool Anexo = false;     // a file attachment; otherwise a text part
  QString ContentType;    // of a text part; an attachment's is taken from its file name
  QString Texto;          // a text part's content
  QString StoredPathName; // an attachment's file
  QString FileName;       // the attachment's name in the message; empty: the file's own name
};

class TMensagemEmail {
 public:
  TEnderecoEmail From;
  QList<TEnderecoEmail> Recipients;
  QList<TEnderecoEmail> CCList;
  QList<TEnderecoEmail> BccList;
  QList<TEnderecoEmail> ReplyTo;
  QString Subject;
  QStringList Body;  // the body's lines, sent as the first text part
  QString ContentType = QStringLiteral("text/plain");  // of the body
  std::vector<TParteEmail> MessageParts;

  void AdicionaTexto(const QString &Texto, const QString &ContentType);
  void AdicionaAnexo(const QString &Arquivo, const QString &Nome = {});
  // The recipients' addresses as one text, ", " between them.
  QString EnderecosDestinatarios() const;
};

}  // namespace EmailQuor
