function test_help_files()
  % The help files beside their modules: the .mex is what runs, the .m gives
  % `help` (with the build's version) and `lookfor`. (The help file without
  % its module is checked by the tests in the help file itself.)
  version = getenv('WARP_VERSION');
  assert(! isempty(version), 'WARP_VERSION is not set');
  modules = {'tiltwarp', 'Resize an image vertically'
             'spinwarp', 'Rotate an image'
             'projwarp', 'Warp an image through an affine or projective frame'};
  for k = 1:rows(modules)
    [module, h1] = modules{k, :};
    file = which(module);
    [folder, ~, extension] = fileparts(file);
    assert(strcmp(extension, ['.' mexext()]), '%s runs %s, not the module', module, file);
    assert(isfile(fullfile(folder, [module '.m'])), 'no %s.m beside %s', module, file);

    text = evalc(sprintf('help %s', module));
    assert(! isempty(strfind(text, [upper(module) '  ' h1])), 'help %s: no H1 line "%s"', module, h1);
    assert(! isempty(strfind(text, ['warpmodules ' version ','])), ...
           'help %s does not name version %s', module, version);
    assert(any(strcmp(lookfor(lower(h1)), module)), 'lookfor %s does not find %s', lower(h1), module);

  end
end
