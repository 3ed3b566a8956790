// picture_diff: whether two PNG files hold the same pixels; on a difference it names the first few places.
#include <stb_image.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: picture_diff A.png B.png\n");
        return 2;
    }
    int w[2], h[2], channels;
    unsigned char* p[2];
    for (int i = 0; i < 2; ++i) {
        // Read as RGB whatever the file holds: a screenshot may come with an alpha channel.
        p[i] = stbi_load(argv[i + 1], &w[i], &h[i], &channels, 3);
        if (!p[i]) {
            std::fprintf(stderr, "picture_diff: cannot read %s: %s\n", argv[i + 1], stbi_failure_reason());
            return 2;
        }
    }
    if (w[0] != w[1] || h[0] != h[1]) {
        std::printf("%s is %dx%d, %s is %dx%d\n", argv[1], w[0], h[0], argv[2], w[1], h[1]);
        return 1;
    }
    long differing = 0;
    for (int y = 0; y < h[0]; ++y)
        for (int x = 0; x < w[0]; ++x) {
            const unsigned char* a = p[0] + (static_cast<long>(y) * w[0] + x) * 3;
            const unsigned char* b = p[1] + (static_cast<long>(y) * w[0] + x) * 3;
            if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
            if (++differing <= 5)
                std::printf("pixel (%d, %d): %02x%02x%02x in %s, %02x%02x%02x in %s\n", x, y, a[0], a[1], a[2], argv[1], b[0],
                            b[1], b[2], argv[2]);
        }
    stbi_image_free(p[0]);
    stbi_image_free(p[1]);
    if (differing) std::printf("%ld of %d pixels differ\n", differing, w[0] * h[0]);
    return differing ? 1 : 0;
}
