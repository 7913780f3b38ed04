function check_build_matlab(out_dir, mex_dir, version, highway)
  % Builds the modules with build_matlab into OUT_DIR from the current
  % folder, on the Highway source HIGHWAY, checks the folder it made
  % (modules, help files as they are in mex/, Contents.m with the version)
  % and that its modules give the same bits as the CMake-built ones in
  % MEX_DIR.
  repo = fullfile(fileparts(mfilename('fullpath')), '..', '..');
  addpath(repo);
  caller_dir = pwd;
  made = build_matlab(out_dir, 'Highway', highway);
  assert(strcmp(pwd, caller_dir), 'build_matlab left the current folder at %s', pwd);
  assert(strcmp(made, out_dir), 'build_matlab returned %s, expected %s', made, out_dir);
  assert(isempty(glob(fullfile(repo, 'build', 'build_matlab_*'))), ...
         'build_matlab left its staging folder under build/');
  assert(isempty(glob(fullfile(caller_dir, '*'))), 'build_matlab wrote into the current folder');

  modules = regexp(fileread(fullfile(repo, 'mex', 'modules.list')), '^[a-z]\w*', ...
                   'match', 'lineanchors');
  contents = fileread(fullfile(out_dir, 'Contents.m'));
  lines = strsplit(contents, "\n");
  assert(strcmp(lines{2}, ['% Version ' version ' (R2018a)']), ...
         'Contents.m: the second line is "%s", expected version %s', lines{2}, version);
  for k = 1:numel(modules)
    name = modules{k};
    assert(exist(fullfile(out_dir, [name '.' mexext()]), 'file') == 3, 'no module %s built', name);
    help_file = fileread(fullfile(out_dir, [name '.m']));
    assert(strcmp(help_file, fileread(fullfile(repo, 'mex', [name '.m']))), ...
           '%s.m beside the module is not mex/%s.m as it is', name, name);
    h1 = regexp(help_file, '^%\s*\w+\s+([^\n]*)', 'tokens', 'once', 'lineanchors'){1};
    assert(any(strcmp(lines, sprintf('%%   %s - %s', name, h1))), ...
           'Contents.m has no line for %s with its H1 summary', name);
  end
  assert(numel(regexp(contents, '^%   [a-z]\w* - ', 'match', 'lineanchors')) == numel(modules), ...
         'Contents.m lists other modules than mex/modules.list');

  addpath(out_dir);
  expect_modules_from(modules, out_dir, 'build_matlab');
  assert(! isempty(strfind(evalc('help spinwarp'), 'SPINWARP  Rotate an image')), ...
         'help spinwarp does not show the help file beside the module');
  from_script = module_results();
  rmpath(out_dir);
  clear('functions');
  addpath(mex_dir);
  expect_modules_from(modules, mex_dir, 'the CMake build');
  from_cmake = module_results();

  for k = 1:rows(from_script)
    [what, a] = from_script{k, :};
    b = from_cmake{k, 2};
    assert(isa(a, 'single') && isequal(size(a), size(b)), ...
           '%s: sizes or classes differ between build_matlab and the CMake build', what);
    different = nnz(typecast(a(:), 'uint32') != typecast(b(:), 'uint32'));
    assert(different == 0, '%s: %d of %d pixels differ between build_matlab and the CMake build', ...
           what, different, numel(b));
  end
  printf('%d calls give the same bits from build_matlab and the CMake build\n', rows(from_script));
end

function expect_modules_from(modules, folder, what)
  for k = 1:numel(modules)
    file = which(modules{k});
    [~, ~, extension] = fileparts(file);
    assert(strncmp(file, folder, numel(folder)) && strcmp(extension, ['.' mexext()]), ...
           '%s is %s, expected the module of %s', modules{k}, file, what);
  end
end

function results = module_results()
  % Every class route of the gateways (single, double, integer, logical),
  % pages of a 4-D array, and factors and angles off the grid.
  [c, r] = meshgrid(1:41, 1:29);
  plane = mod(r * 11 + c * 7 + r .* c, 83) + c / 16;
  pages = single(cat(4, cat(3, plane, 255 - plane), cat(3, fliplr(plane), flipud(plane))));
  results = {
    'tiltwarp(single 4-D, 1.7)',   tiltwarp(pages, 1.7)
    'tiltwarp(double, 0.43)',      tiltwarp(plane, 0.43)
    'tiltwarp(int16, 3)',          tiltwarp(int16(plane * 100 - 2000), 3)
    'spinwarp(single 4-D, 33.3)',  spinwarp(pages, 33.3)
    'spinwarp(uint8, -101)',       spinwarp(uint8(plane), -101)
    'spinwarp(logical, 270)',      spinwarp(plane > 40, 270)
    'projwarp(single 4-D, keys)',  projwarp(pages, [1.5 -2; 40 3; -1 27; 43 30], [31 37], ...
                                            'Method', 'keys', 'Background', 7)
    'projwarp(uint8, output, 9)',  projwarp(uint8(plane), [2 1; 38 4; 0 26], [25 40], ...
                                            'Frame', 'output', 'Order', 9)
    'projwarp(logical, linear)',   projwarp(plane > 40, [0.5 0.5; 41 0; 0 29], [20 30], ...
                                            'Method', 'linear')
  };
end
