// A stand-in for the vendor's ID card reader library, built by the test
// suite and loaded by the program like the real one. It answers with one
// of two fixed cards and writes the card photo as photo.bmp into the
// working folder. Environment variables choose its behaviour:
//   YX_STANDIN_CARD   "wangfang" (address without a province) or the default
//                     card (an address with "省"), "none" for no card
//   YX_STANDIN_FAILS  the reader does not answer for that many attempts
//                     (counted down by the library itself)
//   YX_STANDIN_PHOTO  "0": no photo.bmp
// Built once more without GetSAMIDToStr, as a library lacking a function.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

bool portOpen = false;
bool failing = false;

std::string env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? v : "";
}

void put(unsigned char *record, int offset, int width, const char *gbk, char pad)
{
    std::memset(record + offset, pad, width);
    std::memcpy(record + offset, gbk, std::strlen(gbk));
}

// A 2 x 2 24-bit bitmap: red, green / blue, white.
void writePhoto()
{
    if (env("YX_STANDIN_PHOTO") == "0")
        return;
    unsigned char bmp[70] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
                             40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0};
    const unsigned char pixels[16] = {255, 0, 0, 255, 255, 255, 0, 0,   // bottom row: blue, white
                                      0, 0, 255, 0, 255, 0, 0, 0};       // top row: red, green
    std::memcpy(bmp + 54, pixels, sizeof pixels);
    if (FILE *f = std::fopen("photo.bmp", "wb")) {
        std::fwrite(bmp, 1, sizeof bmp, f);
        std::fclose(f);
    }
}

} // namespace

EXPORT int Authenticate(void)
{
    const std::string fails = env("YX_STANDIN_FAILS");
    if (!fails.empty() && std::atoi(fails.c_str()) > 0) {
        setenv("YX_STANDIN_FAILS", std::to_string(std::atoi(fails.c_str()) - 1).c_str(), 1);
        failing = true;
        portOpen = false;
        return 0;
    }
    failing = false;
    if (!portOpen)
        return 0;
    return env("YX_STANDIN_CARD") == "none" ? 2 : 1;
}

EXPORT int CloseComm(void)
{
    portOpen = false;
    return 1;
}

EXPORT int InitComm(int port)
{
    if (failing || port != 1001)
        return 0;
    portOpen = true;
    return 1;
}

EXPORT int ReadBaseMsg(unsigned char *record, int *length)
{
    if (!portOpen || env("YX_STANDIN_CARD") == "none")
        return 0;
    std::memset(record, 0, 256);
    if (env("YX_STANDIN_CARD") == "wangfang") {
        put(record, 0, 31, "\xcd\xf5\xb7\xbc", ' ');                     // 王芳, blank padded
        put(record, 31, 3, "\xc5\xae", ' ');                             // 女
        put(record, 34, 10, "\xba\xba", '\0');                           // 汉
        put(record, 44, 8, "19491231", '\0');
        put(record, 53, 71, "\xb1\xb1\xbe\xa9\xca\xd0\xb6\xab\xb3\xc7\xc7\xf8\xb6\xab\xbb\xaa\xc3\xc5\xb4\xf3\xbd\xd6\x31\xba\xc5", ' ');
        put(record, 124, 19, "11010519491231002X", '\0');
        put(record, 143, 31, "\xb1\xb1\xbe\xa9\xca\xd0\xb9\xab\xb0\xb2\xbe\xd6\xb6\xab\xb3\xc7\xb7\xd6\xbe\xd6", '\0');
    } else {
        put(record, 0, 31, "\xc0\xee\xcb\xc4", '\0');                     // 李四
        put(record, 31, 3, "\xc5\xae", '\0');                             // 女
        put(record, 34, 10, "\xba\xba", '\0');
        put(record, 44, 8, "19900101", '\0');
        put(record, 53, 71, "\xb9\xe3\xb6\xab\xca\xa1\xc9\xee\xdb\xda\xca\xd0\xb8\xa3\xcc\xef\xc7\xf8\xb8\xa3\xbb\xaa\xc2\xb7\x38\xba\xc5", '\0');
        put(record, 124, 19, "440304199001012340", '\0');
        put(record, 143, 31, "\xc9\xee\xdb\xda\xca\xd0\xb9\xab\xb0\xb2\xbe\xd6\xb8\xa3\xcc\xef\xb7\xd6\xbe\xd6", '\0');
    }
    *length = 256;
    writePhoto();
    return 1;
}

EXPORT int ReadBaseMsgW(unsigned char *record, int *length)
{
    std::memset(record, 0, 512);
    *length = 512;
    return portOpen ? 1 : 0;
}

EXPORT int ReadBaseInfos(char *name, char *sex, char *nation, char *birth, char *address, char *idNumber, char *authority,
                         char *validFrom, char *validTo)
{
    for (char *p : {name, sex, nation, birth, address, idNumber, authority, validFrom, validTo})
        p[0] = '\0';
    return portOpen ? 1 : 0;
}

#ifndef STANDIN_WITHOUT_SAMID
EXPORT int GetSAMIDToStr(char *samId)
{
    std::strcpy(samId, "05.01-20240101-0000000001");
    return 1;
}
#endif
