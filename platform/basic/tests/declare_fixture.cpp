// A library of the program's own kind for the Declare tests: whole numbers,
// floating-point numbers of both sizes, by-reference results and a text
// buffer the function writes into.
#include <cctype>
#include <cstdint>

extern "C" {

__attribute__((visibility("default"))) int32_t tzFixtureAdd(int32_t a, int16_t b) {
    return a + b;
}

// Mixed kinds in an order that interleaves the registers they travel in.
__attribute__((visibility("default"))) double tzFixtureScale(double x, int32_t times, float by,
                                                             uint8_t plus) {
    return x * times * double(by) + plus;
}

__attribute__((visibility("default"))) float tzFixtureHalf(float x) {
    return x / 2;
}

// Results through pointers: by-reference parameters.
__attribute__((visibility("default"))) void tzFixtureSplit(double value, int32_t* whole,
                                                           double* fraction, int16_t* sign) {
    *whole = int32_t(value);
    *fraction = value - double(*whole);
    *sign = value < 0 ? -1 : 1;
}

// Writes into the caller's text and gives its length.
__attribute__((visibility("default"))) int32_t tzFixtureUpper(char* text) {
    int32_t n = 0;
    for (; text[n]; ++n)
        text[n] = char(std::toupper(static_cast<unsigned char>(text[n])));
    return n;
}

__attribute__((visibility("default"))) const char* tzFixtureName() {
    return "fixture library";
}
}
