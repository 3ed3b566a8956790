"""pygame on the scrolling scene of scale_bench: N still 16x16 discs at constant density (an
800x600 area per 250 sprites) and an 800x600 view that moves by (7, 5) every frame, turning at
the plane's edges. A frame blits the tiled backdrop from the camera offset, finds the discs in
view with Rect.collidelistall and blits them from the camera offset, then flips.
Prints: pg-scroll-N: ms_per_frame discs_per_frame"""
import os, sys, time, math
os.environ.setdefault("SDL_VIDEODRIVER", "dummy")
import pygame

VIEW_W, VIEW_H, DISC, TILE = 800, 600, 16, 128

def run(n, warm_up=10, frames=20):
    pw, ph = int(VIEW_W * math.sqrt(n / 250)), int(VIEW_H * math.sqrt(n / 250))
    screen = pygame.display.set_mode((VIEW_W, VIEW_H))
    disc = pygame.Surface((DISC, DISC)); disc.fill((255, 255, 255))
    for y in range(DISC):
        for x in range(DISC):
            if (2 * x - 15) ** 2 + (2 * y - 15) ** 2 <= 184: disc.set_at((x, y), (64, 160, 224))
    disc.set_colorkey((255, 255, 255))
    disc = disc.convert()
    tile = pygame.Surface((TILE, TILE))
    for y in range(0, TILE, 32):
        for x in range(0, TILE, 32):
            tile.fill((48, 80, 48) if (x // 32 + y // 32) % 2 else (64, 96, 64), (x, y, 32, 32))
    backdrop = pygame.Surface((VIEW_W + TILE, VIEW_H + TILE)).convert()
    for y in range(0, VIEW_H + TILE, TILE):
        for x in range(0, VIEW_W + TILE, TILE):
            backdrop.blit(tile, (x, y))
    seed = 7
    def rnd(k):
        nonlocal seed
        seed = (seed * 1103515245 + 12345) % 2147483648
        return (seed >> 8) % k
    rects = []
    for i in range(n):
        x = rnd(pw - DISC)
        rects.append(pygame.Rect(x, rnd(ph - DISC), DISC, DISC))
    cam = pygame.Rect(0, 0, VIEW_W, VIEW_H)
    vx, vy = 7, 5
    total, shown = 0.0, 0
    for f in range(warm_up + frames):
        if cam.x + vx < 0 or cam.x + vx > pw - VIEW_W: vx = -vx
        if cam.y + vy < 0 or cam.y + vy > ph - VIEW_H: vy = -vy
        cam.x += vx; cam.y += vy
        t0 = time.perf_counter()
        screen.blit(backdrop, (0, 0), (cam.x % TILE, cam.y % TILE, VIEW_W, VIEW_H))
        seen = cam.collidelistall(rects)
        cx, cy = cam.x, cam.y
        screen.blits([(disc, (rects[i].x - cx, rects[i].y - cy)) for i in seen], False)
        pygame.display.flip()
        if f >= warm_up:
            total += time.perf_counter() - t0
            shown += len(seen)
    print("pg-scroll-%d: %.3f %.1f" % (n, total * 1000 / frames, shown / frames))

for n in [int(a) for a in sys.argv[1:]] or [1000, 4000, 16000, 32000]:
    run(n)
