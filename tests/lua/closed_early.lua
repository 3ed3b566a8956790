-- A program whose window the user closes before it has made its surface: it waits for the file
-- arg[1], which the test makes once it has closed the window, then makes a surface and runs it.
host.openWindow(96, 64, "Closed early")
print("waiting for the close")
io.stdout:flush()
local deadline = os.time() + 60
repeat
  local flag = io.open(arg[1])
  if flag then flag:close() end
until flag or os.time() > deadline
local surface = SpriteSurface{Left = 0, Top = 0, Width = 96, Height = 64, ClickToStop = false}
-- Where the close is taken only inside Run (the host's own window on Windows), Run ends with it
-- and the second use meets the closed surface.
surface:Run()
surface:Run()
print("the program went on after its window was closed")
