#pragma once

#include "remote/RemoteTexts.h"
#include "util/Texts.h"

// Texts the FTP client reports through its event sink.
namespace FtpTexts {

// Those of every remote session, by their names here too.
using RemoteTexts::Cancelled;
using RemoteTexts::CannotOpenFile;
using RemoteTexts::CannotWriteFile;
using RemoteTexts::ConnectionClosed;
using RemoteTexts::NotConnected;
using RemoteTexts::ReplyTimedOut;
using RemoteTexts::UnsafeRemoteName;

// The text of creating and removing on a connection that is not logged in has always been English.
inline constexpr SText NotConnectedEnglish{"Not connected", "Not connected"};
inline constexpr SText CannotSend{"無法傳送回應", "Cannot send the command"};
inline constexpr SText AccountError{"帳號錯誤", "Account error"};
inline constexpr SText CannotConnect{"無法連線", "Cannot connect"};
inline constexpr SText LoginError{"登入錯誤", "Login error"};
// A login that failed without a reply of the server to show: what happened instead.
inline constexpr SText LoginErrorBecause{"登入錯誤：%s", "Login error: %s"};
inline constexpr SText ClosedAfter{"伺服器在 %s 之後關閉了連線", "the server closed the connection after %s"};
inline constexpr SText ClosedBeforeGreeting{"伺服器未送出歡迎訊息即關閉了連線",
                                            "the server closed the connection without a greeting"};
inline constexpr SText NoGreeting{"%s 秒內沒有收到伺服器的歡迎訊息",
                                  "no greeting from the server within %s s"};
inline constexpr SText ServerSpeaksTls{"伺服器一開始就使用 TLS：請改用 ftps://",
                                       "the server speaks TLS at once: use ftps://"};
inline constexpr SText InvalidTransferType{"無效傳輸類型", "Invalid transfer type"};
inline constexpr SText InvalidPasv{"無效 PASV 回應", "Invalid PASV reply"};
inline constexpr SText CannotOpenDataConnection{"無法建立資料連線", "Cannot establish the data connection"};
inline constexpr SText CannotListen{"無法聆聽資料連線", "Cannot listen for the data connection"};
inline constexpr SText FileNotFound{"找不到檔案", "File not found"};
inline constexpr SText FileExists{"檔案已存在", "File already exists"};
inline constexpr SText SinkFault{"CFtpConnectionEx::NotifyEventSink()程式錯誤！",
                                 "CFtpConnectionEx::NotifyEventSink() program error!"};
inline constexpr SText ErrorOccurred{"發生錯誤", "An error occurred"};

// Texts of cases older versions of the client could not tell apart or did not guard against.
inline constexpr SText ReplyTooLong{"伺服器回應的一行過長", "A reply line from the server is too long"};
inline constexpr SText ReplyTooLongTotal{"伺服器的回應過長", "The server's reply is too long"};
inline constexpr SText DataTimedOut{"資料連線逾時", "The data connection timed out"};
inline constexpr SText DataConnectionLost{"資料連線中斷", "The data connection was lost"};
inline constexpr SText CannotReadFile{"無法讀取檔案 %s", "Cannot read file %s"};
inline constexpr SText BadCharacterInCommand{"指令含有無效字元：%s",
                                             "The command holds an invalid character: %s"};
inline constexpr SText NameNotInCharset{"名稱含有伺服器字元集所沒有的字元：%s",
                                        "The name holds a character the server's character set lacks: %s"};
inline constexpr SText LinkNotEmptied{"%s 是指向別處資料夾的連結，未清空其內容",
                                      "%s is a link to a folder elsewhere; what it holds was not deleted"};
inline constexpr SText FolderTooDeep{"資料夾層次過深：%s", "Folders nested too deeply: %s"};
inline constexpr SText PasvAddressIgnored{
    "PASV 回應指向 %s，改連線至伺服器位址",
    "The PASV reply named %s; connecting to the server's address instead"};
inline constexpr SText ForeignDataConnection{"拒絕來自 %s 的資料連線", "Refused a data connection from %s"};

// FTP over TLS.
inline constexpr SText TlsNotOffered{"伺服器不提供 TLS 加密連線，未登入",
                                     "The server does not offer TLS; not logged in"};
inline constexpr SText TlsNotOfferedPlain{"伺服器不提供 TLS，以未加密的 FTP 繼續",
                                          "The server does not offer TLS; going on with plain FTP"};
inline constexpr SText TlsSetupFailed{"無法設定 TLS：%s", "Cannot set up TLS: %s"};
inline constexpr SText TlsHandshakeFailed{"TLS 交握失敗：%s", "The TLS handshake failed: %s"};
inline constexpr SText TlsDataHandshakeFailed{"資料連線的 TLS 交握失敗：%s",
                                              "The TLS handshake of the data connection failed: %s"};
inline constexpr SText TlsProtectionRefused{"伺服器拒絕以 TLS 保護資料連線",
                                            "The server refused to protect the data connections with TLS"};
inline constexpr SText CertificateRejected{"拒絕伺服器的憑證：%s",
                                           "The server's certificate was rejected: %s"};
inline constexpr SText CertificateMissing{"伺服器未出示憑證", "The server presented no certificate"};
inline constexpr SText CertificateTrustedBefore{"伺服器的憑證先前已被信任（%s）",
                                                "The server's certificate was trusted before (%s)"};
inline constexpr SText CertificateCannotStore{"無法儲存受信任的憑證", "Cannot store the trusted certificate"};
inline constexpr SText DataCertificateDiffers{
    "資料連線出示的憑證與控制連線不同",
    "The data connection presented another certificate than the control connection"};
inline constexpr SText CertificateUntrusted{"簽發者不受信任", "not issued by a trusted authority"};
inline constexpr SText CertificateHostMismatch{"憑證的主機名稱不符", "issued for another host name"};
inline constexpr SText CertificateNotValidNow{"不在有效期間內", "not valid at this time"};
inline constexpr SText CertificateChanged{"與先前信任的憑證不同", "not the certificate trusted before"};

} // namespace FtpTexts
