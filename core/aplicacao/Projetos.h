#pragma once
// The statement that reads a project's rows of GER_PROJETOS, in the dialect of each database
// kind (on its own so that the kinds this machine cannot run are checked as text).
#include <QString>

namespace UAplicacao {

QString SQLProjeto(const QString &BancoDados, const QString &AProjeto, const QString &Marca,
                   bool AConsideraTodasMarcas, bool ALiberado, const QString &ATipo, bool ForcaValidacao);

}  // namespace UAplicacao
