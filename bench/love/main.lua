-- The window benchmark's scene for LÖVE: 500 faded, turned sprites of 20
-- pictures on a 1080x2340 window, as bench/WindowBench.cpp draws it.
local N, FRAMES, WARM = 500, 300, 30
local imgs, sprites = {}, {}
local frame, t0, w0 = 0, 0, 0
function love.load()
  love.window.setMode(1080, 2340, {vsync = 0, resizable = false, highdpi = false})
  for p = 0, 19 do
    local d = love.image.newImageData(64, 64)
    d:mapPixel(function(x, y)
      local edge = (x < 2 or x > 61 or y < 2 or y > 61)
      return (p % 5) / 5, (x % 16) / 16, (y % 16) / 16, edge and 1 or 0.85
    end)
    imgs[p] = love.graphics.newImage(d)
  end
  math.randomseed(7)
  for i = 1, N do
    sprites[i] = {img = imgs[math.floor((i - 1) * 20 / N)], x = math.random(0, 639) * 1.6875,
                  y = math.random(0, 1135) * 1.6875, r = math.random() * 6.283,
                  a = (128 + math.random(0, 127)) / 255}
  end
end
function love.draw()
  for i = 1, N do
    local s = sprites[i]
    love.graphics.setColor(1, 1, 1, s.a)
    love.graphics.draw(s.img, s.x, s.y, s.r, 1.6875, 1.6875, 32, 32)
  end
end
function love.update(dt)
  frame = frame + 1
  if frame == WARM then t0 = os.clock(); w0 = love.timer.getTime() end
  if frame == WARM + FRAMES then
    local w, h = love.graphics.getDimensions()
    io.write(string.format("window %dx%d cpu_ms_per_frame %.3f wall_ms_per_frame %.3f\n", w, h,
      (os.clock() - t0) * 1000 / FRAMES, (love.timer.getTime() - w0) * 1000 / FRAMES))
    io.flush()
    love.event.quit()
  end
end
