#!/usr/bin/python3
"""SOAP peers on 127.0.0.1 for the contract tests (Debian's python3-spyne), an implementation of
their own of the SMS gateway (document/literal, at /sms) and of the partner's sale service
(document, parameters wrapped, at /venda).

Each operation first checks what arrived beyond what the framework reads (element namespaces,
qualification, SOAPAction) and answers a "Client.Envelope" fault naming what was wrong.
Once it listens it writes its port to DIR/porta; it runs until its standard input closes. Given a
certificate and its key (PEM files) it serves over TLS, as the peers are reached.

Usage: soap_local.py DIR HOST_SMS DOMINIO_PARCEIRO [CERTIFICADO CHAVE]
"""
import logging
import os
import ssl
import sys
import threading
from wsgiref.simple_server import WSGIRequestHandler, make_server

from lxml import etree
from spyne import (Application, Array, Byte, ComplexModel, DateTime, Enum, Fault, Integer, Long,
                   ServiceBase, Unicode, rpc)
from spyne.protocol.soap import Soap11
from spyne.server.wsgi import WsgiApplication

pasta, host_sms, dominio = sys.argv[1:4]
NS_SMS = "http://%s/services/soap/v1/sms" % host_sms
NS_WS = "http://ws.%s" % dominio
NS_PAR, NS_RES, NS_ENT, NS_SAI = ("http://%s.%s/xsd" % (n, dominio)
                                  for n in ("parametros", "resultados", "entrada", "saida"))


def ns(e):
    return etree.QName(e).namespace


def confere(condicao, motivo):
    if not condicao:
        raise Fault(faultcode="Client.Envelope", faultstring=motivo)


def acao(ctx):
    return ctx.transport.req_env.get("HTTP_SOAPACTION")


# ---- SMS gateway ---------------------------------------------------------------------------------

CallbackOption = Enum("NONE", "FINAL", "ALL", type_name="callbackOption")


class Sms(ComplexModel):
    __namespace__ = NS_SMS


class sendSmsReq(Sms):
    _type_info = [("from", Unicode), ("to", Unicode), ("msg", Unicode), ("id", Unicode),
                  ("schedule", DateTime), ("expiryDate", DateTime), ("timeToLive", Integer),
                  ("callbackOption", CallbackOption), ("aggregate", Integer), ("dataCoding", Byte)]


class sendSmsRequest(Sms):
    _type_info = [("from", Unicode), ("to", Unicode), ("msg", Unicode), ("id", Unicode),
                  ("schedule", DateTime), ("callbackOption", CallbackOption), ("dataCoding", Byte)]


class sendSmsMultiReq(Sms):
    _type_info = [("aggregate", Integer),
                  ("sendSmsReq", sendSmsRequest.customize(max_occurs="unbounded"))]


class getMoReq(Sms):
    _type_info = [("id", Unicode), ("mobile", Unicode), ("startPeriod", DateTime), ("endPeriod", DateTime)]


class Resposta(Sms):
    _type_info = [("status", Unicode), ("statusMessage", Unicode), ("statusDetail", Unicode),
                  ("statusDetailMessage", Unicode)]


class sendSmsResp(Resposta):
    pass


class sendSmsResponse(Resposta):
    pass


class mo(Sms):
    _type_info = [("id", Long), ("dateReceived", DateTime), ("mobile", Unicode), ("body", Unicode),
                  ("shortcode", Unicode), ("mobileOperatorName", Unicode), ("mtId", Unicode)]


class getMoResp(Resposta):
    _type_info = [("mos", Array(mo))]


def confere_sms(ctx):
    corpo = ctx.in_body_doc
    confere(acao(ctx) == '""', "SOAPAction %r" % acao(ctx))
    confere(ns(corpo) == NS_SMS, "parte em %s" % ns(corpo))
    for filho in corpo.iter():
        if filho is not corpo and isinstance(filho.tag, str):
            confere(ns(filho) is None, "membro qualificado %s" % filho.tag)


class SmsService(ServiceBase):
    @rpc(sendSmsReq, _body_style="bare", _in_message_name="sendSmsReq", _returns=sendSmsResp)
    def sendSms(ctx, req):
        confere_sms(ctx)
        nomes = [etree.QName(f).localname for f in ctx.in_body_doc]
        confere(nomes == ["to", "msg", "schedule", "callbackOption", "dataCoding"], "membros %s" % nomes)
        if req.msg == "FALHA":
            detalhe = etree.Element("{%s}InvalidRequestException" % NS_SMS)
            etree.SubElement(detalhe, "message").text = "Número de destino inválido: %s" % req.to
            raise Fault(faultcode="Client", faultstring="Requisição inválida", detail=detalhe)
        return sendSmsResp(status="00", statusMessage="Ok", statusDetail="000",
                           statusDetailMessage="%s|%s|%s|%s|%d" % (req.to, req.msg,
                                                                   req.schedule.isoformat(),
                                                                   req.callbackOption, req.dataCoding))

    @rpc(sendSmsMultiReq, _body_style="bare", _in_message_name="sendSmsMultiReq",
         _returns=Array(sendSmsResponse))
    def sendSmsMulti(ctx, req):
        confere_sms(ctx)
        return [sendSmsResponse(status="00", statusMessage=r.to, statusDetailMessage=r.msg)
                for r in req.sendSmsReq]

    @rpc(getMoReq, _body_style="bare", _in_message_name="getMoReq", _returns=getMoResp)
    def getMo(ctx, req):
        confere_sms(ctx)
        import datetime
        quando = datetime.datetime(2024, 3, 1, 9, 30, 15, 250000, tzinfo=datetime.timezone.utc)
        return getMoResp(status="00", mos=[
            mo(id=2 ** 40, dateReceived=quando, mobile=req.mobile, body="SIM"),
            mo(id=7, mobile=req.mobile, body="NÃO", shortcode="28128"),
        ])


# ---- partner's sale service ----------------------------------------------------------------------

class FIHeader(ComplexModel):
    __namespace__ = NS_PAR
    _type_info = [("dmsKey", Unicode), ("idLoja", Unicode), ("key", Unicode)]


class FIResult(ComplexModel):
    __namespace__ = NS_RES
    _type_info = [("message", Unicode), ("statusCode", Integer)]


class StatusVendaResult(FIResult):
    _type_info = [("statusVenda", Integer)]


class VeiculoOut(ComplexModel):
    __namespace__ = NS_SAI
    _type_info = [("chassi", Unicode), ("cpfVendedor", Unicode), ("propostaId", Unicode)]


class VendasAbertasResult(FIResult):
    _type_info = [("vendas", VeiculoOut.customize(max_occurs="unbounded"))]


class EnderecoIn(ComplexModel):
    __namespace__ = NS_ENT
    _type_info = [("cep", Unicode), ("logradouro", Unicode), ("numero", Unicode)]


class ConjugeIn(ComplexModel):
    __namespace__ = NS_ENT
    _type_info = [("nome", Unicode), ("enderecoComercial", EnderecoIn)]


class VeiculoIn(ComplexModel):
    __namespace__ = NS_ENT
    _type_info = [("anoModelo", Integer), ("chassi", Unicode), ("valorVeiculo", Unicode)]


class FichaCadastralPFIn(ComplexModel):
    __namespace__ = NS_ENT
    _type_info = [("conjuge", ConjugeIn), ("cpf", Unicode),
                  ("enderecos", EnderecoIn.customize(max_occurs="unbounded")), ("nome", Unicode)]


class FichaCadastralPJIn(ComplexModel):
    __namespace__ = NS_ENT
    _type_info = [("cnpj", Unicode)]


def confere_venda(ctx, operacao, esperados):
    """The wrapper in the service's namespace, each parameter in its own, every member of a record
    qualified in the record's namespace."""
    corpo = ctx.in_body_doc
    confere(acao(ctx) == '"urn:%s"' % operacao, "SOAPAction %r" % acao(ctx))
    confere(corpo.tag == "{%s}%s" % (NS_WS, operacao), "invólucro %s" % corpo.tag)
    recebidos = [(etree.QName(p).localname, ns(p)) for p in corpo]
    confere(recebidos == esperados, "parâmetros %s" % recebidos)
    for p in corpo:
        for membro in p.iter():
            if membro is not p and isinstance(membro.tag, str):
                confere(ns(membro) == ns(membro.getparent()) or ns(membro) == NS_ENT,
                        "membro %s em %s" % (membro.tag, ns(membro)))
                confere(ns(membro) is not None, "membro sem namespace %s" % membro.tag)


class VendaPortType(ServiceBase):
    @rpc(FIHeader, VeiculoIn, FichaCadastralPFIn, FichaCadastralPJIn,
         _args=("header", "veiculo", "fichaPF", "fichaPJ"), _returns=FIResult, _out_variable_name="return")
    def iniciaVenda(ctx, header, veiculo, fichaPF, fichaPJ):
        confere_venda(ctx, "iniciaVenda", [("header", NS_PAR), ("veiculo", NS_ENT), ("fichaPF", NS_ENT),
                                          ("fichaPJ", NS_ENT)])
        nil = ctx.in_body_doc.find("{%s}fichaPJ" % NS_ENT).get("{http://www.w3.org/2001/XMLSchema-instance}nil")
        confere(nil == "true" and fichaPJ is None, "fichaPJ não é nil")
        if header.key != "chave-da-loja":
            return FIResult(message="Chave inválida", statusCode=401)
        return FIResult(statusCode=0, message="%s|%s|%s|%d|%s" % (
            veiculo.chassi, veiculo.anoModelo, fichaPF.nome, len(fichaPF.enderecos or []),
            fichaPF.conjuge.enderecoComercial.logradouro))

    @rpc(FIHeader, Integer, _args=("header", "numeroPedidoDMS"), _returns=StatusVendaResult,
         _out_variable_name="return")
    def statusVenda(ctx, header, numeroPedidoDMS):
        confere_venda(ctx, "statusVenda", [("header", NS_PAR), ("numeroPedidoDMS", NS_WS)])
        return StatusVendaResult(statusCode=0, statusVenda=numeroPedidoDMS % 7)

    @rpc(FIHeader, _args=("header",), _returns=VendasAbertasResult, _out_variable_name="return")
    def vendasEmAndamento(ctx, header):
        confere_venda(ctx, "vendasEmAndamento", [("header", NS_PAR)])
        return VendasAbertasResult(statusCode=0, message="2 vendas", vendas=[
            VeiculoOut(chassi="9BWZZZ377VT004251", propostaId="P1"),
            VeiculoOut(chassi="9BGKS48B0JG123456", cpfVendedor="12345678909", propostaId="P2"),
        ])


def principal():
    logging.basicConfig(level=logging.CRITICAL)
    sms = WsgiApplication(Application([SmsService], tns=NS_SMS, in_protocol=Soap11(), out_protocol=Soap11()))
    venda = WsgiApplication(Application([VendaPortType], tns=NS_WS, in_protocol=Soap11(), out_protocol=Soap11()))

    def roteia(env, start):
        caminho = env.get("PATH_INFO", "")
        return (sms if caminho.startswith("/sms") else venda)(env, start)

    class Silencioso(WSGIRequestHandler):
        def log_message(self, *a):
            pass

    servidor = make_server("127.0.0.1", 0, roteia, handler_class=Silencioso)
    if len(sys.argv) > 5:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(sys.argv[4], sys.argv[5])
        servidor.socket = tls.wrap_socket(servidor.socket, server_side=True)
    threading.Thread(target=servidor.serve_forever, daemon=True).start()
    temp = os.path.join(pasta, "porta.tmp")
    with open(temp, "w") as f:
        f.write(str(servidor.server_port))
    os.replace(temp, os.path.join(pasta, "porta"))
    sys.stdin.read()
    servidor.shutdown()


principal()
