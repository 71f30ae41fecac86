// The floor under the idle cost: the same kind of window as the pet (small,
// borderless, transparent, renderer with vsync), cleared and presented after
// every 33 ms event wait with one rectangle on it and nothing else. What this
// costs is what SDL, the GL driver and the X server take for a 30-frames-a-
// second loop on the machine at hand, before the program draws anything.
//
//   cmake --build <build> --target idle_floor
//   HOKI_BIN=<build>/idle_floor bench/idle_cost.sh
#include <SDL3/SDL.h>

#include <cstdlib>

int main() {
    // As the program does for itself: Mesa's software renderer on this thread.
    setenv("LP_NUM_THREADS", "0", 0);
    if (!SDL_Init(SDL_INIT_VIDEO)) return 1;
    SDL_Window* window = SDL_CreateWindow("idle floor", 158, 181, SDL_WINDOW_BORDERLESS | SDL_WINDOW_TRANSPARENT);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, nullptr) : nullptr;
    if (!renderer) return 1;
    SDL_SetRenderVSync(renderer, 1);
    for (bool quit = false; !quit;) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 33)) {
            do quit = quit || e.type == SDL_EVENT_QUIT;
            while (SDL_PollEvent(&e));
        }
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        const SDL_FRect body{40.f, 40.f, 60.f, 100.f};
        SDL_SetRenderDrawColor(renderer, 220, 210, 255, 255);
        SDL_RenderFillRect(renderer, &body);
        SDL_RenderPresent(renderer);
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
