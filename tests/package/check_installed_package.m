function check_installed_package(archive, scratch, mex_dir, version)
  % Installs the Octave package ARCHIVE into the folder SCRATCH (the package
  % lists as well, so that nothing outside it changes), loads it, runs its
  % tests with `pkg test`, and checks that its modules give the same bits as
  % those of the CMake build in MEX_DIR.
  pkg('prefix', fullfile(scratch, 'share'), fullfile(scratch, 'lib'));
  pkg('local_list', fullfile(scratch, 'octave_packages'));
  pkg('global_list', fullfile(scratch, 'octave_packages_global'));
  pkg('install', '-local', archive);
  pkg('load', 'warpmodules');

  here = fileparts(mfilename('fullpath'));
  modules = regexp(fileread(fullfile(here, '..', '..', 'mex', 'modules.list')), ...
                   '(?m)^[a-z]\w*', 'match');
  assert(! isempty(modules), 'no module in mex/modules.list');
  expect_modules_from(modules, scratch, 'the installed package');
  help_text = evalc('help tiltwarp');
  assert(! isempty(strfind(help_text, 'TILTWARP  Resize an image vertically')) ...
         && isempty(regexp(help_text, '@[A-Z_]+@', 'once')), ...
         'help tiltwarp of the package does not show its help file as it is in mex/');
  assert(any(strcmp(lookfor('rotate an image'), 'spinwarp')) ...
         && any(strcmp(lookfor('resize an image vertically'), 'tiltwarp')) ...
         && any(strcmp(lookfor('affine or projective frame'), 'projwarp')), ...
         'lookfor does not find the installed modules by their H1 lines');
  installed = module_results();

  assert(! isempty(strfind(evalc('news warpmodules'), ['warpmodules ' version])), ...
         'news warpmodules has no entry for version %s', version);

  % pkg test must run every test of every help file, and all must pass.
  shipped = 0;
  for k = 1:numel(modules)
    [~, total] = test(modules{k}, 'quiet');
    shipped += total;
  end
  report = evalc('pkg test warpmodules');
  passed = str2double(regexp(report, 'PASS\s+(\d+)', 'tokens', 'once'));
  failed = str2double(regexp(report, 'FAIL\s+(\d+)', 'tokens', 'once'));
  if (isempty(passed) || isempty(failed) || failed != 0 || passed != shipped || shipped == 0)
    error('pkg test warpmodules did not pass all %d shipped tests:\n%s', shipped, report);
  end
  printf('pkg test warpmodules: %d tests passed\n', passed);

  pkg('unload', 'warpmodules');
  clear('functions');
  addpath(mex_dir);
  expect_modules_from(modules, mex_dir, 'the CMake build');
  built = module_results();

  for k = 1:rows(installed)
    [what, from_package] = installed{k, :};
    from_build = built{k, 2};
    assert(strcmp(class(from_package), 'single') && isequal(size(from_package), size(from_build)), ...
           '%s: sizes or classes differ between the package and the CMake build', what);
    different = nnz(typecast(from_package(:), 'uint32') != typecast(from_build(:), 'uint32'));
    assert(different == 0, '%s: %d of %d pixels differ between the package and the CMake build', ...
           what, different, numel(from_build));
  end
  printf('%d calls give the same bits from the package and the CMake build\n', rows(installed));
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
  % A fixed RGB picture of distinct, non-periodic values, and a few calls of
  % each module over it, with squeezes, stretches and turns off the grid.
  [c, r] = meshgrid(1:53, 1:37);
  picture = single(cat(3, mod(r * 7 + c * 13 + r .* c, 97) + r / 8, ...
                         mod(r .* r + 3 * c, 89) * 2.5, ...
                         255 - mod(c .* c + 5 * r, 101)));
  picture_uint8 = uint8(picture);
  results = {
    'tiltwarp(picture, 2)',        tiltwarp(picture, 2)
    'tiltwarp(picture, 0.37)',     tiltwarp(picture, 0.37)
    'tiltwarp(picture, 1.3)',      tiltwarp(picture, 1.3)
    'tiltwarp(uint8, 0.5)',        tiltwarp(picture_uint8, 0.5)
    'spinwarp(picture, 30)',       spinwarp(picture, 30)
    'spinwarp(picture, -17.25)',   spinwarp(picture, -17.25)
    'spinwarp(picture, 271)',      spinwarp(picture, 271)
    'spinwarp(uint8, 123.5)',      spinwarp(picture_uint8, 123.5)
    'projwarp(picture, affine)',   projwarp(picture, [2.5 -1; 50.2 6.1; -3.7 33.4], [41 47])
    'projwarp projective output',  projwarp(picture, [1 2; 40 -1; 3 35; 44 38], [39 45], ...
                                            'Frame', 'output', 'Method', 'keys', 'Background', 9)
    'projwarp nearest, linear',    [projwarp(picture, [0.3 0.2; 53 1; 0 37], [37 53], 'Method', 'nearest'), ...
                                    projwarp(picture, [0.3 0.2; 53 1; 0 37], [37 53], 'Method', 'linear')]
    'projwarp(uint8, order 11)',   projwarp(picture_uint8, [4 3; 49 0; 1 36; 52 33], [30 60], 'Order', 11)
    'projwarp(uint8, order 5..9)', [projwarp(picture_uint8, [4 3; 49 0; 1 36], [30 20], 'Order', 5), ...
                                    projwarp(picture_uint8, [4 3; 49 0; 1 36], [30 20], 'Order', 7), ...
                                    projwarp(picture_uint8, [4 3; 49 0; 1 36], [30 20], 'Order', 9)]
  };
end
