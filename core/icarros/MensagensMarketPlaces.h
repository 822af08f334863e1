/*
 * Defines the requests and answers of the marketplace services, which send, delete and list ads,
 * send and delete pictures, and look up a vehicle by plate. For each service number a TEnvio class
 * goes out and a TRetorno class comes back, with Status beside the result if there is one. Nested
 * messages are unique_ptr members: the outer message owns them, and they stay null until something
 * fills them. A new member has to be declared and also named in its class's ICARROS_MENSAGEM list,
 * at the position where it is to be written.
 */
#pragma once
// Messages of the marketplace services 70 to 74 and 76 (there is no 75).
// Each class is its field table: members in the order they are written, names spelled exactly
// as the services spell them.
#include "core/icarros/MensagensCatalogo.h"

namespace ICarros {

// ---- Service 70: send or change a marketplace ad ("Envia Anúncio Market Places")

class TAnuncioMarketPlaces70Class : public TMensagemICarros {
 public:
  // The only TOpcional in this class. The plain numbers below start at 0, so one that was never
  // set can't be told from a real 0.
  TOpcional id;
  qint32 trimId = 0;
  qint32 productionYear = 0;
  qint32 modelYear = 0;
  qint32 doors = 0;
  qint32 colorId = 0;
  // A double because a phone number with area code overflows qint32: 11987654321 is above
  // 2147483647. Whole numbers stay exact in a double up to 2^53, about 9.0e15, but leading zeros
  // are lost.
  double dealerPhone = 0;
  qint32 km = 0;
  double price = 0;
  double priceResale = 0;
  qint32 fuelId = 0;
  QString plate;
  qint32 makeId = 0;
  qint32 modelId = 0;
  QString state;
  QString tipoAnuncio;
  // Numbers when sent, but a QStringList in the answer classes, so copying an answer back into a
  // request needs a conversion for each item.
  std::vector<qint32> equipmentsIds;
  QString text;
  qint32 dealerId = 0;
  ICARROS_MENSAGEM(TAnuncioMarketPlaces70Class, id, trimId, productionYear, modelYear, doors, colorId,
                   dealerPhone, km, price, priceResale, fuelId, plate, makeId, modelId, state, tipoAnuncio,
                   equipmentsIds, text, dealerId)
};

class TEnvioServico70Class : public TMensagemICarros {
 public:
  QString CNPJ;
  // Null until the caller creates the ad. The unique_ptr also makes the request movable at most,
  // not copyable.
  std::unique_ptr<TAnuncioMarketPlaces70Class> Anuncio;
  ICARROS_MENSAGEM(TEnvioServico70Class, CNPJ, Anuncio)
};

// The ad as the service returns it. Apart from the two string lists every member is TOpcional,
// including those that are plain numbers in TAnuncioMarketPlaces70Class, so the two classes can't
// be assigned to each other.
class TRetornoMarketPlaces70Class : public TMensagemICarros {
 public:
  TOpcional id;
  TOpcional plate;
  TOpcional text;
  TOpcional trimName;
  TOpcional video;
  TOpcional zipcode;
  TOpcional state;
  TOpcional urlPhotos;
  TOpcional trimId;
  TOpcional colorId;
  TOpcional km;
  TOpcional fuelId;
  TOpcional dealerId;
  TOpcional makeId;
  TOpcional modelId;
  TOpcional dealerPhone;
  TOpcional doors;
  TOpcional modelYear;
  TOpcional productionYear;
  TOpcional transmission;
  TOpcional spotLight;
  TOpcional photosIds;
  QStringList tags;
  QStringList equipmentsIds;
  TOpcional price;
  TOpcional priceResale;
  TOpcional creationDate;
  // Keep this spelling: the member name is also the field name of the message, so correcting it
  // would change the field.
  TOpcional lastInteration;
  TOpcional tipoAnuncio;
  ICARROS_MENSAGEM(TRetornoMarketPlaces70Class, id, plate, text, trimName, video, zipcode, state, urlPhotos,
                   trimId, colorId, km, fuelId, dealerId, makeId, modelId, dealerPhone, doors, modelYear,
                   productionYear, transmission, spotLight, photosIds, tags, equipmentsIds, price,
                   priceResale, creationDate, lastInteration, tipoAnuncio)
};

class TRetornoServico70Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  // Separate from Status and null until filled, so test it before reading the ad.
  std::unique_ptr<TRetornoMarketPlaces70Class> Retorno;
  ICARROS_MENSAGEM(TRetornoServico70Class, Status, Retorno)
};

// ---- Service 71: delete a marketplace ad ("Exclui Anúncio Market Places")

class TEnvioServico71Class : public TMensagemICarros {
 public:
  QString CNPJ;
  qint32 DealerID = 0;
  // Text here, while the ad classes hold their id as TOpcional; an id taken from an ad has to be
  // converted first.
  QString AnuncioID;
  ICARROS_MENSAGEM(TEnvioServico71Class, CNPJ, DealerID, AnuncioID)
};

class TRetornoServico71Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  // Plain text, unlike service 70, whose Retorno is a nested ad.
  QString Retorno;
  ICARROS_MENSAGEM(TRetornoServico71Class, Status, Retorno)
};

// ---- Service 72: the dealer's marketplace ads ("Obtém Anúncios Market Places")

class TEnvioServico72Class : public TMensagemICarros {
 public:
  QString CNPJ;
  qint32 DealerID = 0;
  ICARROS_MENSAGEM(TEnvioServico72Class, CNPJ, DealerID)
};

class TICARROS72Class : public TMensagemICarros {
 public:
  TOpcional feature1;
  TOpcional feature2;
  TOpcional feature3;
  // The three ids are strings here, although trimId is a qint32 in the ad sent by service 70.
  QString trimId;
  QString planId;
  QString priorityId;
  ICARROS_MENSAGEM(TICARROS72Class, feature1, feature2, feature3, trimId, planId, priorityId)
};

// A level of nesting with a single member. It has to stay, because it reproduces the shape of the
// message: publishes, then ICARROS, then planId.
class TPublishes72Class : public TMensagemICarros {
 public:
  std::unique_ptr<TICARROS72Class> ICARROS;
  ICARROS_MENSAGEM(TPublishes72Class, ICARROS)
};

// As TRetornoMarketPlaces70Class, but photosIds is a list here and publishes sits before
// lastInteration.
class TAnuncioMarketPlacesClass : public TMensagemICarros {
 public:
  TOpcional id;
  TOpcional plate;
  TOpcional text;
  TOpcional trimName;
  TOpcional video;
  TOpcional zipcode;
  TOpcional state;
  TOpcional urlPhotos;
  TOpcional trimId;
  TOpcional colorId;
  TOpcional km;
  TOpcional fuelId;
  TOpcional dealerId;
  TOpcional makeId;
  TOpcional modelId;
  TOpcional dealerPhone;
  TOpcional doors;
  TOpcional modelYear;
  TOpcional productionYear;
  TOpcional transmission;
  TOpcional spotLight;
  QStringList photosIds;
  QStringList tags;
  QStringList equipmentsIds;
  TOpcional price;
  TOpcional priceResale;
  TOpcional creationDate;
  // Two pointers lead to the plan data, this one and ICARROS inside it, and either can be null;
  // check both before reading planId.
  std::unique_ptr<TPublishes72Class> publishes;
  TOpcional lastInteration;
  TOpcional tipoAnuncio;
  ICARROS_MENSAGEM(TAnuncioMarketPlacesClass, id, plate, text, trimName, video, zipcode, state, urlPhotos,
                   trimId, colorId, km, fuelId, dealerId, makeId, modelId, dealerPhone, doors, modelYear,
                   productionYear, transmission, spotLight, photosIds, tags, equipmentsIds, price,
                   priceResale, creationDate, publishes, lastInteration, tipoAnuncio)
};

class TRetornoServico72Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  // The vector owns the ads. Since it holds pointers, an ad keeps its address when the vector
  // grows, but dies with the answer unless it is moved out.
  std::vector<std::unique_ptr<TAnuncioMarketPlacesClass>> Retorno;
  ICARROS_MENSAGEM(TRetornoServico72Class, Status, Retorno)
};

// ---- Service 73: send a picture of a marketplace ad ("Envia Imagem Anúncio Market Places")

class TImagemServico73Class : public TMensagemICarros {
 public:
  // A QString holds text, so the picture's bytes must already be in a text form when they are put
  // here; the class does no conversion.
  QString conteudo;
  QString mimetype;
  QString nome;
  // Nothing here derives this from nome, so whoever fills the message sets both and keeps them in
  // step.
  QString nomeSemExtensao;
  ICARROS_MENSAGEM(TImagemServico73Class, conteudo, mimetype, nome, nomeSemExtensao)
};

class TEnvioServico73Class : public TMensagemICarros {
 public:
  QString CNPJ;
  qint32 DealerID = 0;
  QString AnuncioID;
  std::unique_ptr<TImagemServico73Class> Imagem;
  ICARROS_MENSAGEM(TEnvioServico73Class, CNPJ, DealerID, AnuncioID, Imagem)
};

class TRetornoServico73Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  QString Retorno;
  ICARROS_MENSAGEM(TRetornoServico73Class, Status, Retorno)
};

// ---- Service 74: delete a picture of a marketplace ad ("Exclui Imagem de Anúncio Market Places")

class TEnvioServico74Class : public TMensagemICarros {
 public:
  QString CNPJ;
  qint32 DealerID = 0;
  QString AnuncioID;
  QString ImagemID;
  ICARROS_MENSAGEM(TEnvioServico74Class, CNPJ, DealerID, AnuncioID, ImagemID)
};

// Carries no Retorno, so Status is all there is to tell how the deletion went.
class TRetornoServico74Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  ICARROS_MENSAGEM(TRetornoServico74Class, Status)
};

// ---- Service 76: vehicle data by plate ("Obtém Dados pela Placa")

class TEnvioServico76Class : public TMensagemICarros {
 public:
  QString CNPJ;
  QString Placa;
  ICARROS_MENSAGEM(TEnvioServico76Class, CNPJ, Placa)
};

// The ids have mixed types: id and marcaId are TOpcional, modeloId and combustivelId are numbers
// starting at 0, and corId is text. Code that handles them alike has to convert.
class TDadosVeiculoClass : public TMensagemICarros {
 public:
  TOpcional id;
  QString placa;
  QString marca;
  QString modelo;
  qint32 anoFabricacao = 0;
  qint32 anoModelo = 0;
  QString combustivel;
  QString cor;
  QString codigoFipe;
  std::vector<qint32> opcionais;
  // An integer rather than a bool, and 0 is also its value before anything is read.
  qint32 cambioAutomatico = 0;
  qint32 portas = 0;
  TOpcional marcaId;
  qint32 modeloId = 0;
  qint32 combustivelId = 0;
  QString corId;
  ICARROS_MENSAGEM(TDadosVeiculoClass, id, placa, marca, modelo, anoFabricacao, anoModelo, combustivel, cor,
                   codigoFipe, opcionais, cambioAutomatico, portas, marcaId, modeloId, combustivelId, corId)
};

// Keeps the client's three texts apart from TDadosVeiculoClass, so that the service's own
// combustivel, cor and modelo are not overwritten.
class TDadosVeiculoLocalClass : public TMensagemICarros {
 public:
  QString combustivelLocal;
  QString corLocal;
  QString modeloLocal;
  ICARROS_MENSAGEM(TDadosVeiculoLocalClass, combustivelLocal, corLocal, modeloLocal)
};

// Local is filled by the client, not by the service; the whole answer is then written back
// as the result of the service.
class TRetornoServico76Class : public TMensagemICarros {
 public:
  std::unique_ptr<TStatusClass> Status;
  std::unique_ptr<TDadosVeiculoClass> Retorno;
  // Null until the client fills it, so code that runs before that step must not dereference it.
  std::unique_ptr<TDadosVeiculoLocalClass> Local;
  ICARROS_MENSAGEM(TRetornoServico76Class, Status, Retorno, Local)
};

}  // namespace ICarros
