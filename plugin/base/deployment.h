// Deployment values: salts, cipher seeds and keys that a production build
// replaces with the service's own. The values here are the test deployment,
// which the test peer shares; the RSA configuration key is the private half of
// tests/data/app_cfg_test_key.pem.
#pragma once

#include <cstdint>

// Appended to a transaction id's seed before taking its two check characters;
// also salt kind 0 of request signatures.
inline constexpr char kTransactionSalt[] = "73051948206617395028461730592846";

// Appended to an encrypted string's body before taking its two check characters.
inline constexpr char kCheckPrefixSalt[] = "40718263905172648301957264813057";

// The string-cipher key is never stored whole: it is drawn byte by byte from a
// 64-bit linear congruential generator started at this seed (each step
// state = state * multiplier + increment, the key byte is the state's top byte).
inline constexpr uint64_t kStringKeySeed = 0x5e3a91c4d7026b8fULL;
inline constexpr uint64_t kStringKeyMultiplier = 6364136223846793005ULL;
inline constexpr uint64_t kStringKeyIncrement = 1442695040888963407ULL;

// RSA-1024 private key that decrypts the values of "app.cfg": PKCS#8 DER in
// Base64, one line.
inline constexpr char kAppCfgKeyBase64[] =
    "MIICeAIBADANBgkqhkiG9w0BAQEFAASCAmIwggJeAgEAAoGBAPOb4PMcWXbDHyj/tP8aO/tIUYLlP3XFE6qyWsoHAtfKKVOq1/3isWR/lql5CAMSnytBgKsDK4Tc/Z2IHEgBvTa23hzdZOdr8iBtYuPL4AVke+TFy7EEQPGDFqoLEoQp1GVC9iJ0h5mWBXIAwW/N3ta0tSP0bp3cvtptw9GroGaXAgMBAAECgYAPcsclI5sYyO7k7rJPqx46pS9mGZuYoFLK9FyFi0RG4u8T+zWPSBzvvpeTT7WOXFPzrke2kJDl8A21O7hvaIzTF8CQyHpDj7ke1MqcjnHKZEemKr54BgtlsoIovbvMfs8H1wEv+HOWelhfUf6YVIykz38EbTxHWffI1agBX59BIQJBAP0f1trLqWiyKixsW9+REvH9ja02t9+s8odo4swrNDiAT1kq71+TTlgWIgYxwqrOhsQqKPYwdJL9yQmuex0xHB0CQQD2YF2Zcs2JPpKYGLI8u8zeSXY9gFowcMcucbSG0P/zkz6wUkjo4KYKgo0vK76u9CPTucyn9mzoPJVeHkSXwkdDAkEAgr4+YRcPMvfL1tRFhC3QBlR8KHr58LvJLe4cL28lcwW7dog5yjkxH0iXXHG5ZjZ038ATFk6i+AXEII8SIlrqdQJBAMD9a1Qv4WCIazxI3BVG5ouY783tJLidHuj6mHaicFvUE176lbIVhvrkmMNCePOCui23dOB834JrMnWvL/vQaxECQQDpntOIkgW+wGD6/i7hQCbDN18OZjYBYBl1tjLtjqItfe6AQ13QZvlkwVHmzNiTGRENt3LJXsH+DmVSmxNW/KQQ";

// Appended to the IM login envelope's id and from before hashing its "key";
// never sent.
inline constexpr char kIMLoginSalt[] = "!!@@##$$%%((**))~~&&qmwnebrvtcyxuzilokpjhg;fdsa'z[qwpoeiru[]]mmxx";

// Object storage: the bucket's endpoint host (its first label is the bucket
// name that begins every signed resource path), reached over https on
// kOssBucketPort, and the access key that signs the requests. Tests point the
// connection at the test peer (SetOssConfig) and keep these values.
inline constexpr char kOssBucketHost[] = "vorda-files.oss.example.com";
inline constexpr int kOssBucketPort = 443;
inline constexpr char kOssAccessKeyId[] = "TPCQl0Us3Ry6Ja3Y";
inline constexpr char kOssAccessKeySecret[] = "Rk2Ty7Pq9Lm4Xw6Vb3Nc8Hd5Js1Gf0";

// The built-in account that carries service notices: number 4000001 at the
// service's system domain. Messages from it keep their conversation row even
// when they name a group.
inline constexpr char kSystemNoticeAccount[] = "4000001@system.vorda.test";
